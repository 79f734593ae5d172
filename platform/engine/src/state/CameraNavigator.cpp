#include "state/CameraNavigator.h"

#include "state/CameraMath.h"
#include "state/SceneContext.h"

#include <engine/EngineTypes.h>

#include <algorithm>
#include <cmath>

namespace {

const double kDegree = 0.017453292519943295;
const double kWheelStep = 0.8;        // range factor per wheel notch
const double kZoomPerPixel = 0.005;   // log range per pixel of a right drag
const double kTurnPerPixel = 0.25;    // degrees per pixel of a middle drag

// A user move ends any flight, so the two never fight over the camera.
CameraState& TakeCamera(SceneContext& context)
{
    context.flight.active = false;
    return context.camera;
}

} // namespace

void CameraNavigator::SetViewport(int width, int height)
{
    mWidth = std::max(1, width);
    mHeight = std::max(1, height);
}

void CameraNavigator::Press(SceneContext& context, Button button, unsigned int flags, const NerqPoint& point)
{
    TakeCamera(context);
    mLast = point;
    if (button == Middle || (button == Left && (flags & PV3D_Control)))
        mMode = Rotate;
    else if (button == Right)
        mMode = Zoom;
    else
        mMode = Pan;
}

void CameraNavigator::Release()
{
    mMode = Idle;
}

void CameraNavigator::Move(SceneContext& context, const NerqPoint& point)
{
    double dx = point.x - mLast.x;
    double dy = point.y - mLast.y;
    mLast = point;
    if (mMode == Idle || (dx == 0 && dy == 0))
        return;
    CameraState& camera = TakeCamera(context);
    if (mMode == Pan) {
        // The ground under the cursor follows it: metres per pixel at the target.
        double metres = 2.0 * camera.range * std::tan(engine::kFieldOfViewY * kDegree / 2) / mHeight;
        double heading = camera.heading * kDegree;
        double east = -dx * std::cos(heading) - dy * std::sin(heading);
        double north = dy * std::cos(heading) - dx * std::sin(heading);
        double radius = kGlobeRadius + camera.height;
        camera.latitude += north * metres / radius / kDegree;
        camera.longitude += east * metres / (radius * std::max(0.01, std::cos(camera.latitude * kDegree))) / kDegree;
    } else if (mMode == Zoom) {
        camera.range *= std::exp(dy * kZoomPerPixel);
    } else {
        camera.heading += dx * kTurnPerPixel;
        camera.tilt += dy * kTurnPerPixel;
    }
    engine::ClampCamera(camera);
}

void CameraNavigator::Wheel(SceneContext& context, short delta)
{
    CameraState& camera = TakeCamera(context);
    camera.range *= std::pow(kWheelStep, delta / 120.0);
    engine::ClampCamera(camera);
}

void CameraNavigator::DoubleClick(SceneContext& context, Button button)
{
    CameraState& camera = TakeCamera(context);
    camera.range *= button == Left ? 0.5 : 2.0;
    engine::ClampCamera(camera);
}

PV3DCursorShape CameraNavigator::CursorShape() const
{
    switch (mMode) {
    case Pan: return PV3D_Grab;
    case Zoom: return PV3D_Zoom;
    case Rotate: return PV3D_Rotate;
    default: return PV3D_Pan;
    }
}
