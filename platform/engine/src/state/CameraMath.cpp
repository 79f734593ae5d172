/*
 * Camera math on a globe of radius kGlobeRadius. A camera state is a target point (longitude,
 * latitude, height) with heading, tilt and range; the target's east-north-up frame gives the eye,
 * the view matrix and a projection whose near and far planes follow the eye's height.
 * CameraFraming and CameraBetween derive new states, and both end with ClampCamera so their
 * results stay within its ranges.
 */
#include "state/CameraMath.h"

#include "state/GeoFrame.h"

#include <engine/EngineTypes.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Radians per degree.
const double kDegree = 0.017453292519943295;
// Metres along a great circle per degree of arc.
const double kMetresPerDegree = kGlobeRadius * kDegree;

// East, north and up at the camera's target.
void TargetAxes(const CameraState& camera, osg::Vec3d& east, osg::Vec3d& north, osg::Vec3d& up)
{
    osg::Matrixd frame = EastNorthUpFrame(camera.longitude, camera.latitude, camera.height);
    east = osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), frame);
    north = osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), frame);
    up = osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), frame);
}

} // namespace

osg::Vec3d CameraEye(const CameraState& camera)
{
    osg::Vec3d east, north, up;
    TargetAxes(camera, east, north, up);
    double heading = camera.heading * kDegree, tilt = camera.tilt * kDegree;
    // Heading 0 looks north and 90 east; forward lies flat in the target's horizontal plane.
    osg::Vec3d forward = north * std::cos(heading) + east * std::sin(heading);
    osg::Vec3d target = GeoToWorld(camera.longitude, camera.latitude, camera.height);
    // The eye sits range metres from the target, leaning back against forward as tilt grows: tilt
    // 0 puts it straight above the target.
    return target + (up * std::cos(tilt) - forward * std::sin(tilt)) * camera.range;
}

osg::Matrixd CameraViewMatrix(const CameraState& camera)
{
    osg::Vec3d east, north, up;
    TargetAxes(camera, east, north, up);
    double heading = camera.heading * kDegree, tilt = camera.tilt * kDegree;
    osg::Vec3d forward = north * std::cos(heading) + east * std::sin(heading);
    // At tilt 0 the top of the screen points along the heading; as tilt grows it turns towards up.
    osg::Vec3d screenUp = forward * std::cos(tilt) + up * std::sin(tilt);
    osg::Vec3d target = GeoToWorld(camera.longitude, camera.latitude, camera.height);
    return osg::Matrixd::lookAt(CameraEye(camera), target, screenUp);
}

osg::Matrixd CameraProjection(const CameraState& camera, double aspect, double fieldOfView)
{
    osg::Vec3d eye = CameraEye(camera);
    double eyeHeight = std::max(1.0, eye.length() - kGlobeRadius);
    // Distance from the eye to the horizon, sqrt(d² − R²); 0 when the eye is at or below the
    // globe's surface.
    double horizon = std::sqrt(std::max(0.0, eye.length2() - kGlobeRadius * kGlobeRadius));
    // Two percent of the nearer of eye height and range, at least 0.5 m: range 1000 with eye
    // height 800 gives 16.
    double zNear = std::max(0.5, std::min(eyeHeight, camera.range) * 0.02);
    // Far enough to reach the horizon plus the target, with 100 km to spare.
    double zFar = horizon + camera.range + 1.0e5;
    return osg::Matrixd::perspective(fieldOfView, aspect > 0 ? aspect : 1.0, zNear, zFar);
}

CameraState CameraFraming(const Rectangle2D& bounds, double fieldOfView)
{
    CameraState camera;
    // Eastwards from the left edge, so that a rectangle across the antimeridian is framed there.
    camera.longitude = std::remainder(bounds.GetLeft() + bounds.GetWidth() / 2, 360.0);
    camera.latitude = (bounds.GetTop() + bounds.GetBottom()) / 2;
    // A degree of longitude shrinks by the cosine of the latitude.
    double width = std::abs(bounds.GetWidth()) * kMetresPerDegree * std::cos(camera.latitude * kDegree);
    double height = std::abs(bounds.GetHeight()) * kMetresPerDegree;
    double extent = std::max(width, height);
    // A margin of 1.2 around the larger extent: at 45 degrees, tan 22.5° ≈ 0.414, so 1000 m needs
    // 1.2 × 1000 / 0.828 ≈ 1449 m of range.
    camera.range = 1.2 * extent / (2.0 * std::tan(fieldOfView * kDegree / 2));
    camera.heading = 0.0;
    camera.tilt = 0.0;
    ClampCamera(camera);
    return camera;
}

CameraState CameraBetween(const CameraState& from, const CameraState& to, double t)
{
    t = std::max(0.0, std::min(1.0, t));
    // Smoothstep: 0.25 gives 0.156, 0.5 gives 0.5, with zero speed at both ends.
    double s = t * t * (3 - 2 * t);   // ease in and out
    CameraState c;
    // The shorter way around: from 170 to −170 the difference is 20 degrees, not −340; heading is
    // wrapped the same way.
    double dLon = std::remainder(to.longitude - from.longitude, 360.0);
    c.longitude = from.longitude + dLon * s;
    c.latitude = from.latitude + (to.latitude - from.latitude) * s;
    c.height = from.height + (to.height - from.height) * s;
    c.heading = from.heading + std::remainder(to.heading - from.heading, 360.0) * s;
    c.tilt = from.tilt + (to.tilt - from.tilt) * s;
    // Between far-apart places the camera rises to show where it goes.
    double arc = std::hypot(dLon * std::cos(from.latitude * kDegree), to.latitude - from.latitude) * kMetresPerDegree;
    // The peak range lies at least at the larger end range and follows the distance up to half of
    // kMaxRange.
    double top = std::max(std::max(from.range, to.range), std::min(arc, kMaxRange / 2));
    // Range moves geometrically, so zooming looks even: 100 to 10000 passes 1000 at s = 0.5; both
    // ranges must be positive, as ClampCamera keeps them.
    double base = std::exp(std::log(from.range) + (std::log(to.range) - std::log(from.range)) * s);
    // The sine is zero at both ends, so the flight starts and ends on the given ranges and rises
    // most halfway.
    c.range = base + (top - std::max(from.range, to.range)) * std::sin(M_PI * s);
    ClampCamera(c);
    return c;
}

void ClampCamera(CameraState& camera)
{
    camera.longitude = std::remainder(camera.longitude, 360.0);
    // Latitude stops short of the poles at ±89 degrees.
    camera.latitude = std::max(-89.0, std::min(89.0, camera.latitude));
    camera.range = std::max(kMinRange, std::min(kMaxRange, camera.range));
    // Tilt stays between looking straight down (0) and 85 degrees.
    camera.tilt = std::max(0.0, std::min(85.0, camera.tilt));
    camera.heading = std::remainder(camera.heading, 360.0);
}

} // namespace engine
