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
    void Move(SceneContext& context, const NerqPoint& point);
    void Wheel(SceneContext& context, short delta);
    void DoubleClick(SceneContext& context, Button button);
    PV3DCursorShape CursorShape() const;

private:
    enum Mode { Idle, Pan, Zoom, Rotate };

    Mode mMode = Idle;
    NerqPoint mLast;
    int mWidth = 800;
    int mHeight = 600;
};
