// Shared pieces of the viewer's widget tests.
#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/Velmor_Qt.h>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTreeWidget>

namespace viewertest {

void EnsureApplication()
{
    // QApplication keeps referring to argc and argv after construction, so both are static and
    // outlive this call instead of living on its stack.
    static int argc = 1;
    static char name[] = "app_viewer_tests";
    static char* argv[] = {name, nullptr};
    // Only the first call creates the application; later calls find the existing instance, so
    // every test may call this freely.
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

// Checks the condition before any wait, so a condition that already holds returns true at once;
// otherwise it runs the event loop in 50 ms steps and gives up once more than 10000 ms have
// passed.
bool WaitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qWait(50);
    }
    return true;
}

double NotOceanShare(const QImage& picture)
{
    // For an 800x600 picture the region starts at (200, 150) and is 400x300, so 120000 pixels are
    // tested.
    const QRect middle(picture.width() / 4, picture.height() / 4, picture.width() / 2, picture.height() / 2);
    int other = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // A pixel counts as ocean when its blue exceeds red by more than 20 and also exceeds
            // green: (10, 40, 100) is ocean, while (100, 100, 110) counts as other.
            other += !(c.blue() > c.red() + 20 && c.blue() > c.green());
        }
    return double(other) / (middle.width() * middle.height());
}

ModalCatcher::ModalCatcher()
{
    // The timer fires every 5 ms, even while the call in Run blocks, because a modal dialog's or
    // menu's own event loop still dispatches timer events.
    mTimer.setInterval(5);
    QObject::connect(&mTimer, &QTimer::timeout, [this] { Poll(); });
}

void ModalCatcher::Run(const std::function<void()>& call)
{
    // The timer runs only around the call, so nothing is caught or closed outside Run.
    mTimer.start();
    call();
    mTimer.stop();
}

void ModalCatcher::Poll()
{
    // A popup menu is handled first and ends this tick; a message box open at the same time is
    // taken on the next tick.
    if (QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        mMenus << texts;
        menu->close();
        return;
    }
    if (QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        mBoxes << Seen{box->windowTitle(), box->text(), int(box->standardButtons())};
        // Ending the box with Ok returns its modal loop, so the blocked call can go on.
        box->done(QMessageBox::Ok);
    }
}

QStringList ModalCatcher::BoxTexts() const
{
    QStringList texts;
    for (const Seen& seen : mBoxes)
        texts << seen.text;
    return texts;
}

EarthController* ViewOf(Velmor_Qt& window)
{
    // qobject_cast gives null when the central widget is not an EarthController.
    return qobject_cast<EarthController*>(window.centralWidget());
}

Scene* SceneOf(Velmor_Qt& window)
{
    return ViewOf(window)->GetScene();
}

QTreeWidget* TreeOf(Velmor_Qt& window)
{
    return window.findChild<QTreeWidget*>();
}

QTreeWidgetItem* Group(Velmor_Qt& window, const char* text)
{
    // The tree's first top-level item is taken as the root; only its direct children are searched,
    // and the first match by column-0 text wins.
    QTreeWidgetItem* root = TreeOf(window)->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QString::fromUtf8(text))
            return root->child(i);
    return nullptr;
}

QStringList Leaves(Velmor_Qt& window, const char* groupText)
{
    QStringList names;
    QTreeWidgetItem* group = Group(window, groupText);
    // An unknown group gives an empty list instead of a failure.
    for (int i = 0; group && i < group->childCount(); ++i)
        names << group->child(i)->text(0);
    return names;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first; the file is opened write-only, and the result is true only
    // when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ModelProfile(double lon, double lat)
{
    // Longitude and latitude go in with six decimals, so -150 becomes -150.000000.
    return QString(R"({"position": {"x": %1, "y": %2, "z": 0},
 "tiles": [{"url": "Data/Tile_+000_+000/Tile_+000_+000.s3mb",
            "boundingbox": {"min": {"x": -50, "y": -50, "z": 0}, "max": {"x": 50, "y": 50, "z": 30}}}]})")
        .arg(lon, 0, 'f', 6)
        .arg(lat, 0, 'f', 6)
        .toUtf8();
}

QByteArray ImageProfile(double left, double top, double right, double bottom)
{
    return QString(R"({"bounds": {"left": %1, "top": %2, "right": %3, "bottom": %4}})")
        .arg(left).arg(top).arg(right).arg(bottom).toUtf8();
}

QByteArray TerrainProfile(double left, double top, double right, double bottom)
{
    return QString(R"({"bounds": {"left": %1, "top": %2, "right": %3, "bottom": %4},
 "columns": 2, "rows": 2, "heights": [0, 10, 20, 30]})")
        .arg(left).arg(top).arg(right).arg(bottom).toUtf8();
}

} // namespace viewertest
