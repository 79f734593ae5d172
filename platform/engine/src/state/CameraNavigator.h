// Turns mouse input into camera moves: the left button drags the globe, the right button zooms,
// the middle button (or the left one with Control) turns and tilts, the wheel zooms.
#pragma once

#include <engine/SceneControl.h>

struct SceneContext;

class CameraNavigator
{
public:
    enum Button { Left, Right, Middle };

    void SetViewport(int width, int height);
    void Press(SceneContext& context, Button button, unsigned int flags, const NerqPoint& point);
    void Release();
    // True when a left press is released where it went down: a click, not a drag.
    bool IsClick(const NerqPoint& point) const;
    void Move(SceneContext& context, const NerqPoint& point);
    // Zooms towards the point under the cursor, never through the surface drawn there.
    void Wheel(SceneContext& context, short delta, const NerqPoint& point);
    void DoubleClick(SceneContext& context, Button button);
    PV3DCursorShape CursorShape() const;

private:
    enum Mode { Idle, Pan, Zoom, Rotate };

    Mode mMode = Idle;
    NerqPoint mLast;
    NerqPoint mPressed;
    bool mLeftPress = false;
    int mWidth = 800;
    int mHeight = 600;
};
