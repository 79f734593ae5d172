// Shared pieces of the viewer's widget tests: the application object, a catcher for the
// warnings and popup menus the window opens, slot calls by name, and small cache files.
#pragma once

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

class Velmor_Qt;
class EarthController;
class Scene;
class QTreeWidget;
class QTreeWidgetItem;

namespace viewertest {

// Makes the one QApplication of the test program.
void EnsureApplication();

// Lets the event loop run until the condition holds or ten seconds have passed; a machine
// busy with other work may take long to draw and to show windows.
bool WaitUntil(const std::function<bool()>& condition);

// The share of pixels in the middle half of a picture that are not the ocean's blue.
double NotOceanShare(const QImage& picture);

// A message box or popup menu seen while a call ran.
struct Seen
{
    QString title;
    QString text;
    int buttons = 0;   // the standard buttons of a message box
};

// Runs a call that may open modal message boxes or popup menus; each one is recorded and
// closed at once, so that the call returns.
class ModalCatcher
{
public:
    ModalCatcher();
    void Run(const std::function<void()>& call);
    const QList<Seen>& Boxes() const { return mBoxes; }
    // The action texts of each popup menu, in order.
    const QList<QStringList>& Menus() const { return mMenus; }
    QStringList BoxTexts() const;

private:
    void Poll();
    QTimer mTimer;
    QList<Seen> mBoxes;
    QList<QStringList> mMenus;
};

// The window's parts, found as its children.
EarthController* ViewOf(Velmor_Qt& window);
Scene* SceneOf(Velmor_Qt& window);
QTreeWidget* TreeOf(Velmor_Qt& window);
// The root's group with the given text (UTF-8), and the texts of its leaves.
QTreeWidgetItem* Group(Velmor_Qt& window, const char* text);
QStringList Leaves(Velmor_Qt& window, const char* groupText);

// Small caches in a folder: a model cache profile (JSON), an image cache and a terrain cache.
bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ModelProfile(double lon, double lat);
QByteArray ImageProfile(double left, double top, double right, double bottom);
QByteArray TerrainProfile(double left, double top, double right, double bottom);

} // namespace viewertest
