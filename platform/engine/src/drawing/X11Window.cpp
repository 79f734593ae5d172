/*
 * Wraps a native X11 window handle, passed as an integer, in OpenSceneGraph's X11 window data.
 */
#include "drawing/X11Window.h"

#include <osgViewer/api/X11/GraphicsWindowX11>

osg::Referenced* MakeInheritedWindowData(std::uintptr_t window)
{
    return new osgViewer::GraphicsWindowX11::WindowData(static_cast<Window>(window));
}
