/*
 * Owns one scene. It first builds the shared SceneContext, then hands it to the 3D layer list, the
 * terrain layers, the flying operator and the fly manager, so all of them read and change the same
 * camera and scene graph. Update moves this shared state forward by one frame's seconds: the
 * camera flight first, then the fly manager, then each layer's selection, and last the drawn
 * route.
 */
#include <engine/Scene.h>

#include "state/CameraMath.h"
#include "state/EngineText.h"
#include "drawing/RouteDrawing.h"
#include "state/SceneContext.h"

#include <engine/FlyManager.h>
#include <engine/FlyRoutes.h>
#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/TerrainLayers.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>

Scene::Scene()
    : mContext(std::make_shared<SceneContext>()),
      mLayer3Ds(boost::make_shared<Layer3Ds>(mContext)),
      mTerrainLayers(boost::make_shared<TerrainLayers>(mContext)),
      mFlyingOperator(boost::make_shared<FlyingOperator>(mContext)),
      mFlyManager(boost::make_shared<FlyManager>(mContext)),
      mSceneOption(mContext->option),
      mSun(mContext->sun)
{
    // The route drawing is given the root of the scene graph that the renderer draws.
    mRouteDrawing.reset(new RouteDrawing(mContext->root.get()));
}

Scene::~Scene() = default;

void Scene::SetName(const NerqUnicodeString& name)
{
    mContext->name = name.ToStd(250);
}

NerqUnicodeString Scene::GetName() const
{
    return engine::ToUnicode(mContext->name);
}

double Scene::GetCameraAngle() const
{
    return mContext->fieldOfView;
}

// The angle is clamped to [kMinFieldOfView, kMaxFieldOfView]. Without the NaN check, a NaN would
// come out as kMaxFieldOfView, since every comparison with it is false.
void Scene::SetCameraAngle(double angle)
{
    // Not a number keeps the angle.
    if (!std::isnan(angle))
        mContext->fieldOfView = std::max(engine::kMinFieldOfView, std::min(engine::kMaxFieldOfView, angle));
}

void Scene::Refresh()
{
    ++mRefreshCount;
}

void Scene::Update(double seconds)
{
    CameraFlight& flight = mContext->flight;
    if (flight.active) {
        flight.elapsed += seconds;
        // A zero duration gives t = 1, so the flight ends on this update. Example: with a duration
        // of 0.1 s and 0.05 s elapsed, t = 0.5 and the camera is halfway between from and to.
        double t = flight.duration > 0.0 ? flight.elapsed / flight.duration : 1.0;
        mContext->camera = engine::CameraBetween(flight.from, flight.to, t);
        // On the last step t can pass 1, so the camera is set exactly to the target before the
        // flight stops.
        if (t >= 1.0) {
            mContext->camera = flight.to;
            flight.active = false;
        }
    }
    mFlyManager->Update(seconds);
    // Selections changed through their handles show without a refresh of their layer.
    for (int i = 0; i < mLayer3Ds->GetCount(); ++i)
        mLayer3Ds->GetItem(NerqVariant(i))->SyncSelection();
    // The route is followed after the fly manager's update, so the drawing shows the route that is
    // current this frame.
    mRouteDrawing->Follow(mFlyManager->GetRoutes()->GetCurrentRoute());
}
