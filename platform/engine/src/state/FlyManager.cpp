/*
 * Plays the current fly route by adding speed times elapsed time to a flown distance and placing
 * the shared scene camera at that distance along the stops. Play starts or resumes, Pause freezes
 * the distance and Stop rewinds it to zero. Update moves the camera only while playing and stops
 * playback at the route's end unless the route loops. Playback and a FlyingOperator flight both
 * write the context's camera, so Play switches the flight off.
 */
#include <engine/FlyManager.h>

#include "state/CameraMath.h"
#include "state/GeoFrame.h"
#include "state/SceneContext.h"

#include <engine/FlyRoute.h>
#include <engine/FlyRoutes.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <vector>

namespace {

// The camera at a distance along a route; false past its end.
bool CameraAlong(const FlyRoute& route, double distance, CameraState& camera)
{
    // Callers make sure the route has at least two stops, so front() always has a stop to return.
    const std::vector<FlyStop>& stops = route.GetStops();
    const FlyStop& first = stops.front();
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const FlyStop& a = stops[i];
        const FlyStop& b = stops[i + 1];
        // Each segment is measured as the straight chord between the stops' Cartesian points, so
        // distance and speed are in world units, not along the surface.
        double length = (engine::GeoToWorld(a.longitude, a.latitude, a.altitude) -
                         engine::GeoToWorld(b.longitude, b.latitude, b.altitude)).length();
        // A distance equal to a segment's length stays in that segment and lands on its end stop
        // with t = 1.
        if (distance > length) {
            distance -= length;
            continue;
        }
        // A zero-length segment jumps straight to its second stop.
        double t = length > 0.0 ? distance / length : 1.0;
        // remainder takes the short way round: from 170 to -170 the step is remainder(-340, 360) =
        // 20, so at t = 0.5 the longitude is 180, not 0.
        camera.longitude = a.longitude + std::remainder(b.longitude - a.longitude, 360.0) * t;
        camera.latitude = a.latitude + (b.latitude - a.latitude) * t;
        camera.height = 0.0;
        // The stop altitude becomes the camera's range above a zero height; each fixed setting
        // holds the first stop's value for the whole flight.
        camera.range = route.GetIsAltitudeFixed() ? first.altitude : a.altitude + (b.altitude - a.altitude) * t;
        camera.heading = route.GetIsHeadingFixed() ? first.heading
                                                   : a.heading + std::remainder(b.heading - a.heading, 360.0) * t;
        camera.tilt = route.GetIsTiltFixed() ? first.tilt : a.tilt + (b.tilt - a.tilt) * t;
        engine::ClampCamera(camera);
        return true;
    }
    return false;
}

} // namespace

FlyManager::FlyManager(const std::shared_ptr<SceneContext>& context)
    : mContext(context), mRoutes(boost::make_shared<FlyRoutes>())
{
}

void FlyManager::Play()
{
    FlyRoutePtr route = mRoutes->GetCurrentRoute();
    if (!route || route->GetStops().size() < 2)
        return;
    // After Pause the flown distance is kept, so Play resumes where it left off.
    if (mStatus == FS_Stop)
        mDistance = 0.0;
    mStatus = FS_Play;
    mContext->flight.active = false;
    // A zero step puts the camera on the route at once.
    Update(0.0);
}

void FlyManager::Pause()
{
    if (mStatus == FS_Play)
        mStatus = FS_Pause;
}

void FlyManager::Stop()
{
    mStatus = FS_Stop;
    mDistance = 0.0;
}

void FlyManager::Update(double seconds)
{
    if (mStatus != FS_Play)
        return;
    FlyRoutePtr route = mRoutes->GetCurrentRoute();
    // The current route can change while playing, so it is checked on every step.
    if (!route || route->GetStops().size() < 2) {
        Stop();
        return;
    }
    // A negative speed counts as zero, and the camera then holds its place.
    mDistance += std::max(0.0, route->GetSpeed()) * seconds;
    CameraState camera = mContext->camera;
    if (CameraAlong(*route, mDistance, camera)) {
        mContext->camera = camera;
        return;
    }
    if (route->GetIsFlyingLoop()) {
        // The loop restarts at the first stop; the distance that overshot the end is dropped.
        mDistance = 0.0;
        CameraAlong(*route, 0.0, mContext->camera);
        return;
    }
    // Past the last stop: the flight ends there.
    const FlyStop& last = route->GetStops().back();
    // Heading and tilt are taken as the route gives them at distance 0; position and range are
    // then set to the last stop.
    CameraAlong(*route, 0.0, camera);
    camera.longitude = last.longitude;
    camera.latitude = last.latitude;
    camera.range = route->GetIsAltitudeFixed() ? route->GetStops().front().altitude : last.altitude;
    engine::ClampCamera(camera);
    mContext->camera = camera;
    Stop();
}
