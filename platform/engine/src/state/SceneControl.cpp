/*
 * Drives one view window. It owns the Scene, a list of 3D services sharing the scene's context,
 * and a camera navigator, and it creates the renderer once Initialize gets a window handle. Each
 * Render first advances the scene by the time since the last frame, then draws only while
 * FrameWanted reports a change or the view is still settling. The mouse handlers map a window
 * point into the split view under it, steer the camera through the navigator and ask for a frame.
 * A left press and release that the navigator takes as a click also selects the feature hit by the
 * ray through that pixel. OnSize sets the size that the views are split from.
 */
#include <engine/SceneControl.h>

#include "state/CameraNavigator.h"
#include "state/FeatureSelection.h"
#include "state/FrameSignature.h"
#include "state/SceneContext.h"
#include "state/SplitViews.h"
#include "drawing/SceneRenderer.h"

#include <engine/Layer3DServicesList.h>
#include <engine/Scene.h>

#include <osg/Timer>

#include <boost/make_shared.hpp>

namespace {

// Frames drawn after the last reason to draw: a frame that takes tiles in may ask for finer ones
// only when the next frame is culled.
const int kSettleFrames = 3;

} // namespace

SceneControl::SceneControl()
    : mScene(boost::make_shared<Scene>()),
      mServices(boost::make_shared<Layer3DServicesList>(mScene->GetContext())),
      mNavigator(new CameraNavigator)
{
}

SceneControl::~SceneControl() = default;

bool SceneControl::Initialize(std::uintptr_t windowHandle)
{
    // The old renderer is dropped first, so a failed Initialize leaves the control not drawing.
    mRenderer.reset();
    if (!SceneRenderer::DisplayAvailable())
        return false;
    std::unique_ptr<SceneRenderer> renderer(new SceneRenderer);
    if (!renderer->Create(windowHandle, GetWidth(), GetHeight()))
        return false;
    // The first frame compiles the drawing state, which takes long on software renderers: it is
    // drawn here once, so that the frames the view asks for come at an even pace.
    renderer->Draw(*mScene->GetContext());
    // The renderer is kept only after it has been created and has drawn once.
    mRenderer = std::move(renderer);
    // Makes the next Render draw and restart the settle count.
    mFrameAsked = true;
    return true;
}

bool SceneControl::IsDrawing() const
{
    return mRenderer != nullptr;
}

void SceneControl::ReleaseGraphics()
{
    // After this, Render still advances the scene but draws nothing, and ReadPixels returns an
    // empty image, until Initialize succeeds again.
    mRenderer.reset();
}

void SceneControl::Advance()
{
    double now = osg::Timer::instance()->time_s();
    // A negative mLastFrameTime marks that there is no earlier frame, so the first advance is zero
    // seconds.
    double seconds = mLastFrameTime < 0.0 ? 0.0 : now - mLastFrameTime;
    mLastFrameTime = now;
    mScene->Update(seconds);
    ++mFrameCount;
}

void SceneControl::Render()
{
    // The scene advances even when nothing is drawn, so flights and fly routes keep time.
    Advance();
    if (!mRenderer || !FrameWanted())
        return;
    mRenderer->Draw(*mScene->GetContext(), Stereo(), mScene->GetMultiViewportMode());
    ++mDrawnFrameCount;
}

bool SceneControl::FrameWanted()
{
    // Numbers taken from the scene and the window size. Comparing them with the previous frame's
    // numbers shows whether what is drawn would differ.
    std::vector<double> signature = FrameSignature(*mScene, mWidth, mHeight);
    // Any change at all asks for frames (a number that is not a number never equals itself).
    bool changed = signature != mLastSignature;
    mLastSignature.swap(signature);
    // A change, any input since the last frame, tiles still loading, or a layer that always
    // renders resets the count. With kSettleFrames at 3, one change draws three frames, and after
    // that Render stops drawing.
    if (changed || mFrameAsked || mRenderer->IsLoading() || AnyLayerAlwaysRendered(*mScene))
        mFramesToSettle = kSettleFrames;
    // Input causes one reset only, not a redraw every frame.
    mFrameAsked = false;
    if (mFramesToSettle == 0)
        return false;
    --mFramesToSettle;
    return true;
}

StereoSettings SceneControl::Stereo() const
{
    StereoSettings stereo;
    stereo.mode = mScene->GetStereoMode();
    stereo.parallax = mScene->GetParallaxMode();
    stereo.separation = mScene->GetCameraSeparation();
    return stereo;
}

QImage SceneControl::ReadPixels()
{
    if (!mRenderer)
        return QImage();
    // The frame is captured whether or not one is wanted, after advancing the scene the same way
    // Render does, and it counts as a drawn frame.
    Advance();
    ++mDrawnFrameCount;
    return mRenderer->Capture(*mScene->GetContext(), Stereo(), mScene->GetMultiViewportMode());
}

PV3DCursorShape SceneControl::Get3DCursorShape() const
{
    return mNavigator->CursorShape();
}

void SceneControl::SetNetworkTimeout(int milliseconds)
{
    // A zero or negative timeout becomes 1 ms; for example, -5 gives 1.
    mScene->GetContext()->networkTimeoutMs = milliseconds > 0 ? milliseconds : 1;
}

void SceneControl::CancelLoading()
{
    mScene->GetContext()->loading.Cancel();
}

bool SceneControl::OnLButtonDown(unsigned int flags, const NerqPoint& point)
{
    // Every handler sets mFrameAsked so the next Render redraws, even when the camera didn't move.
    mFrameAsked = true;
    // The press makes the split view under the point the steered one, so the drag moves that
    // view's camera.
    mNavigator->Press(*mScene->GetContext(), CameraNavigator::Left, flags, InView(point, true));
    return true;
}

bool SceneControl::OnLButtonUp(unsigned int, const NerqPoint& point)
{
    mFrameAsked = true;
    // The view is not activated here: a release counts in the view the press chose, even if the
    // pointer has crossed into another.
    NerqPoint local = InView(point, false);
    // The click is judged before Release ends the press.
    bool click = mNavigator->IsClick(local);
    mNavigator->Release();
    if (click) {
        ViewRect view = ActiveView(*mScene->GetContext(), mScene->GetMultiViewportMode(), mWidth, mHeight);
        const SceneContext& context = *mScene->GetContext();
        // The ray uses the steered view's size, because local is measured from that view's top
        // left corner.
        SelectFeatureAt(*mScene->GetLayer3Ds(), engine::RayThroughPixel(context.camera, context.fieldOfView, local.x,
                                                                         local.y, view.width, view.height));
    }
    return true;
}

bool SceneControl::OnLButtonDblClk(unsigned int, const NerqPoint& point)
{
    mFrameAsked = true;
    // Called only for its effect: the view under the double click becomes the steered one before
    // the navigator zooms.
    InView(point, true);
    mNavigator->DoubleClick(*mScene->GetContext(), CameraNavigator::Left);
    return true;
}

bool SceneControl::OnRButtonDown(unsigned int flags, const NerqPoint& point)
{
    mFrameAsked = true;
    mNavigator->Press(*mScene->GetContext(), CameraNavigator::Right, flags, InView(point, true));
    return true;
}

bool SceneControl::OnRButtonUp(unsigned int, const NerqPoint&)
{
    mFrameAsked = true;
    mNavigator->Release();
    return true;
}

bool SceneControl::OnRButtonDblClk(unsigned int, const NerqPoint& point)
{
    mFrameAsked = true;
    InView(point, true);
    mNavigator->DoubleClick(*mScene->GetContext(), CameraNavigator::Right);
    return true;
}

bool SceneControl::OnMButtonDown(unsigned int flags, const NerqPoint& point)
{
    mFrameAsked = true;
    mNavigator->Press(*mScene->GetContext(), CameraNavigator::Middle, flags, InView(point, true));
    return true;
}

bool SceneControl::OnMButtonUp(unsigned int, const NerqPoint&)
{
    mFrameAsked = true;
    mNavigator->Release();
    return true;
}

bool SceneControl::OnMouseMove(unsigned int, const NerqPoint& point)
{
    mFrameAsked = true;
    mNavigator->Move(*mScene->GetContext(), InView(point, false));
    return true;
}

bool SceneControl::OnMouseWheel(unsigned int, short delta, const NerqPoint& point)
{
    mFrameAsked = true;
    mNavigator->Wheel(*mScene->GetContext(), delta, InView(point, true));
    return true;
}

bool SceneControl::OnMouseLeave(unsigned int, const NerqPoint&)
{
    mFrameAsked = true;
    // A drag that leaves the view ends there; the button's release may never reach us.
    mNavigator->Release();
    return true;
}

bool SceneControl::OnSize(int width, int height)
{
    mFrameAsked = true;
    // An empty or minimized size keeps the previous size, but a frame is still asked for.
    if (width <= 0 || height <= 0)
        return false;
    mNavigator->SetViewport(width, height);
    mWidth = width;
    mHeight = height;
    if (mRenderer)
        mRenderer->Resize(width, height);
    return true;
}

// Turns a window point into a point relative to the steered view, first making the view under the
// point the steered one when activate is set. It also sets the navigator's viewport to that view's
// size. Example: in mode 1 at 800 by 600, the point (500, 300) falls in the right view, which
// starts at x 400, giving (100, 300).
NerqPoint SceneControl::InView(const NerqPoint& point, bool activate)
{
    SceneContext& context = *mScene->GetContext();
    int mode = mScene->GetMultiViewportMode();
    ViewRect view = activate ? ActivateViewAt(context, mode, mWidth, mHeight, point) : ActiveView(context, mode, mWidth, mHeight);
    mNavigator->SetViewport(view.width, view.height);
    return NerqPoint(point.x - view.x, point.y - view.y);
}

int SceneControl::GetWidth() const
{
    return mWidth;
}

int SceneControl::GetHeight() const
{
    return mHeight;
}
