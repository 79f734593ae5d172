// Draws a scene with OpenSceneGraph into a native X11 window (or an off-screen buffer) on the
// calling thread, one frame at a time.
#pragma once

#include "drawing/StereoView.h"

#include <osg/ref_ptr>

#include <QImage>

#include <cstdint>
#include <memory>

namespace osgViewer { class Viewer; }
struct SceneContext;
class FrameCapture;
class ScenePager;
class ScreenOverlays;
class SceneShadows;
namespace osg { class Group; }

class SceneRenderer
{
public:
    SceneRenderer();
    ~SceneRenderer();

    // True when an X display is there and Qt does not run off-screen.
    static bool DisplayAvailable();
    // Binds to the window (0: an off-screen buffer of the given size); false when no graphics
    // context can be made.
    bool Create(std::uintptr_t window, int width, int height);
    void Resize(int width, int height);
    // splitMode: the split views (SplitViewRects); split views are drawn in mono.
    void Draw(SceneContext& context, const StereoSettings& stereo = StereoSettings(), int splitMode = 0);
    // Draws a frame and returns its picture.
    QImage Capture(SceneContext& context, const StereoSettings& stereo = StereoSettings(), int splitMode = 0);
    // True while tiles are asked for and not yet in the scene: frames must go on to take them in.
    bool IsLoading() const;

private:
    // What one frame shows: the scene and the overlays over it.
    osg::Group* Frame(SceneContext& context, int splitMode);
    double FramesPerSecond();
    // Once a frame has let go of a removed layer: the graphics objects it freed are deleted now
    // rather than a few in each frame, and the heap pages freed with its tiles go back to the
    // system.
    void HandBackMemory();
    unsigned PendingTiles() const;

    osg::ref_ptr<osgViewer::Viewer> mViewer;
    osg::ref_ptr<ScenePager> mPager;
    osg::ref_ptr<osg::Group> mFrame;
    osg::ref_ptr<osg::Group> mViews;   // a camera for each split view
    std::unique_ptr<ScreenOverlays> mOverlays;
    std::unique_ptr<SceneShadows> mShadows;
    double mLastDraw = -1.0;
    double mFramesPerSecond = 0.0;
    osg::ref_ptr<FrameCapture> mCapture;
    int mWidth = 0;
    int mHeight = 0;
};
