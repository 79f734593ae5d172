// The engine's entry: draws the scene into a native window and turns mouse and size events
// into camera moves. Without a display it keeps the scene's state and still counts frames.
#pragma once

#include <engine/EngineTypes.h>

#include <base/NerqPoint.h>

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class SceneRenderer;
struct StereoSettings;
class CameraNavigator;

// Cursor shapes the engine asks for; the view maps them to its own cursors.
enum PV3DCursorShape
{
    PV3D_Arrow = 0,
    PV3D_Busy = 1,
    PV3D_Pan = 4,          // idle over the globe: an open hand
    PV3D_Zoom = 25,        // zooming: vertical arrows
    PV3D_Rotate = 20,      // turning and tilting: a cross
    PV3D_Grab = 50         // dragging the globe
};

// Modifier word of the mouse handlers.
enum PV3DModifier
{
    PV3D_Shift = 1,
    PV3D_Control = 2,
    PV3D_Meta = 4
};

class SceneControl
{
public:
    SceneControl();
    ~SceneControl();
    SceneControl(const SceneControl&) = delete;
    SceneControl& operator=(const SceneControl&) = delete;

    // Binds the control to a native window (the X11 window id on Linux). With a window id of 0
    // it draws into an off-screen buffer. Returns false when there is no X display to draw on
    // (no DISPLAY, or Qt running off-screen or on another platform than X11); the control then
    // keeps state only.
    bool Initialize(std::uintptr_t windowHandle);
    // True when frames are really drawn.
    bool IsDrawing() const;
    // Stops drawing: the scene's graphics resources and the graphics context are released now,
    // while the window they belong to still exists. Render then keeps state only, as without a
    // display, until the next Initialize.
    void ReleaseGraphics();
    // Advances the scene by one frame and draws it when something asks for it: a change of the
    // view or of the scene's state, tiles still loading, or a visible layer that is always
    // rendered. Without a display it advances the scene and counts the frame only.
    void Render();
    // Asks for the next frame to be drawn although nothing in the scene changed (the window was
    // exposed).
    void RequestFrame() { mFrameAsked = true; }
    // Frames made so far by Render (drawn or not).
    long long GetFrameCount() const { return mFrameCount; }
    // Frames really drawn so far, by Render and ReadPixels.
    long long GetDrawnFrameCount() const { return mDrawnFrameCount; }
    // Whether the engine would draw on its own; the viewer drives frames from a timer instead.
    void SetIsAlwaysUpdate(bool always) { mAlwaysUpdate = always; }
    bool GetIsAlwaysUpdate() const { return mAlwaysUpdate; }

    ScenePtr GetScene() const { return mScene; }
    Layer3DServicesListPtr GetLayer3DServicesList() const { return mServices; }
    PV3DCursorShape Get3DCursorShape() const;
    // Time limit of each request to a scene service, in milliseconds. Loading a scene (its layer
    // list, then its layers) waits for an unanswering service once: later requests of the same
    // loading fail at once.
    void SetNetworkTimeout(int milliseconds);
    // Ends the scene's loading: the request under way returns, and the loading's further requests
    // fail, until the next layer list is loaded. Safe from any thread and from a timer.
    void CancelLoading();

    bool OnLButtonDown(unsigned int flags, const NerqPoint& point);
    bool OnLButtonUp(unsigned int flags, const NerqPoint& point);
    bool OnLButtonDblClk(unsigned int flags, const NerqPoint& point);
    bool OnRButtonDown(unsigned int flags, const NerqPoint& point);
    bool OnRButtonUp(unsigned int flags, const NerqPoint& point);
    bool OnRButtonDblClk(unsigned int flags, const NerqPoint& point);
    bool OnMButtonDown(unsigned int flags, const NerqPoint& point);
    bool OnMButtonUp(unsigned int flags, const NerqPoint& point);
    bool OnMouseMove(unsigned int flags, const NerqPoint& point);
    bool OnMouseWheel(unsigned int flags, short delta, const NerqPoint& point);
    bool OnMouseLeave(unsigned int flags, const NerqPoint& point);
    bool OnSize(int width, int height);
    int GetWidth() const;
    int GetHeight() const;

    // Draws a frame, like Render, and returns its picture (RGB, top row first); a null image
    // when nothing is drawn.
    QImage ReadPixels();

private:
    // Moves flights on by the time since the last frame and counts the frame.
    void Advance();
    StereoSettings Stereo() const;
    // Whether this frame is to be drawn; see Render.
    bool FrameWanted();
    // The point in the coordinates of the split view it falls in; a press makes that view the one
    // steered. The navigator is given that view's size.
    NerqPoint InView(const NerqPoint& point, bool activate);

    ScenePtr mScene;
    Layer3DServicesListPtr mServices;
    std::unique_ptr<CameraNavigator> mNavigator;
    std::unique_ptr<SceneRenderer> mRenderer;
    bool mAlwaysUpdate = true;
    int mWidth = 800;
    int mHeight = 600;
    long long mFrameCount = 0;
    long long mDrawnFrameCount = 0;
    std::vector<double> mLastSignature;
    bool mFrameAsked = true;   // set by input, size changes and new graphics
    int mFramesToSettle = 0;
    double mLastFrameTime = -1.0;
};
