// Shared pieces of the panels' widget tests.
#include "PanelTestSupport.h"

#include "ViewerTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>

namespace paneltest {

void EnsureApplication()
{
    // Static, so the folder lives until the program ends and is removed then.
    static QTemporaryDir settingsFolder;
    // The lambda runs once, on the first call, so the settings path is set before any QSettings is
    // opened.
    static const bool pointed = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        return true;
    }();
    (void)pointed;
    viewertest::EnsureApplication();
}

void SetUserSetting(const QString& key, const QString& value)
{
    // Each call opens the settings anew; they land in the temporary folder only if
    // EnsureApplication ran first.
    QSettings("Dravelin", "Velmor").setValue(key, value);
}

void ClearUserSettings()
{
    QSettings("Dravelin", "Velmor").clear();
}

void Enter(QWidget* widget)
{
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(widget, &event);
}

void Leave(QWidget* widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(widget, &event);
}

void Press(QWidget* widget, Qt::MouseButton button, QPoint at)
{
    // The pressed button is also the only held button.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void MoveTo(QWidget* widget, QPoint global)
{
    // Reports the left button as held whatever was pressed, so a widget that moved on any
    // left-held move would move without a press.
    QMouseEvent event(QEvent::MouseMove, QPointF(widget->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void Release(QWidget* widget, Qt::MouseButton button)
{
    // Released at a fixed point with no buttons left held.
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(5, 5), widget->mapToGlobal(QPoint(5, 5)), button,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void LeftClick(QWidget* widget)
{
    Press(widget, Qt::LeftButton, QPoint(5, 5));
    Release(widget, Qt::LeftButton);
}

} // namespace paneltest
