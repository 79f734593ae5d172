// The window data with which OpenSceneGraph draws into a window made by someone else (Qt).
// Kept apart because the X11 headers' macros clash with Qt's.
#pragma once

#include <osg/Referenced>

#include <cstdint>

osg::Referenced* MakeInheritedWindowData(std::uintptr_t window);
