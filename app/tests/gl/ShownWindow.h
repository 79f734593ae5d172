// The start of the viewer's drawing tests: the main window shown on the X display, and its
// 3D view's scene control.
#pragma once

#include "ViewerTestSupport.h"

#include <app/EarthController.h>
#include <app/Velmor_Qt.h>

#include <engine/SceneControl.h>

#include <QImage>
#include <QPoint>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace viewertest {

// Shows the window at the given size in the screen's top-left corner, so that all of it can be
// grabbed from the screen, and waits until it is exposed; null when it never is.
inline SceneControl* ShowOnDisplay(Velmor_Qt& window, int width, int height)
{
    window.resize(width, height);
    window.move(0, 0);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    return ViewOf(window)->GetSceneControl();
}

// The widget's picture as the screen shows it, with whatever lies over it.
inline QImage ScreenPicture(const QWidget& widget)
{
    const QPoint origin = widget.mapToGlobal(QPoint(0, 0));
    return widget.screen()->grabWindow(0, origin.x(), origin.y(), widget.width(), widget.height()).toImage();
}

} // namespace viewertest
