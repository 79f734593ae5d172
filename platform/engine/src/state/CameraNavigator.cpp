#include "state/CameraNavigator.h"

#include "state/CameraMath.h"
#include "state/GeoFrame.h"
#include "state/SceneContext.h"
#include "state/ScreenPick.h"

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

// The nearest drawn point under the cursor: a layer or terrain in front of the globe.
bool PointUnderCursor(SceneContext& context, const engine::ScreenRay& ray, osg::Vec3d& point)
{
    engine::PickHit best;
    bool found = false;
    for (osg::Node* node : {static_cast<osg::Node*>(context.layers.get()), static_cast<osg::Node*>(context.terrain.get())}) {
        engine::PickHit hit;
        if (engine::IntersectNode(*node, ray, hit) && (!found || hit.distance < best.distance)) {
            best = hit;
            found = true;
        }
    }
    osg::Vec3d ground;
    if (engine::IntersectGlobe(ray, ground) && (!found || (ground - ray.from).length() < best.distance)) {
        point = ground;
        return true;
    }
    point = best.point;
    return found;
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
    mPressed = point;
    mLeftPress = button == Left && !(flags & PV3D_Control);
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
    mLeftPress = false;
}

bool CameraNavigator::IsClick(const NerqPoint& point) const
{
    return mLeftPress && std::abs(point.x - mPressed.x) <= 2 && std::abs(point.y - mPressed.y) <= 2;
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
        double metres = 2.0 * camera.range * std::tan(context.fieldOfView * kDegree / 2) / mHeight;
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

void CameraNavigator::Wheel(SceneContext& context, short delta, const NerqPoint& point)
{
    CameraState& camera = TakeCamera(context);
    double scale = std::pow(kWheelStep, delta / 120.0);
    // Towards the point under the cursor, the eye moves along the ray through it and shortens its
    // distance to that point by the step: it comes ever closer to a roof but never passes it.
    osg::Vec3d under;
    if (scale < 1.0 &&
        PointUnderCursor(context, engine::RayThroughPixel(camera, context.fieldOfView, point.x, point.y, mWidth, mHeight), under)) {
        osg::Vec3d target = engine::GeoToWorld(camera.longitude, camera.latitude, camera.height);
        engine::WorldToGeo(under + (target - under) * scale, camera.longitude, camera.latitude, camera.height);
    }
    camera.range *= scale;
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
