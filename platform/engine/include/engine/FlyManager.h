// Flies the scene's camera along the current route of its route list.
#pragma once

#include <engine/EngineTypes.h>

#include <memory>

struct SceneContext;

enum FlyStatus
{
    FS_Stop = 0,
    FS_Play = 1,
    FS_Pause = 2
};

class FlyManager
{
public:
    explicit FlyManager(const std::shared_ptr<SceneContext>& context);

    FlyStatus GetFlyStatus() const { return mStatus; }
    FlyRoutesPtr GetRoutes() const { return mRoutes; }
    // Starts at the first stop, or goes on after a pause; nothing without a usable route.
    void Play();
    void Pause();
    // Ends the flight; the next Play starts again at the first stop.
    void Stop();
    // Moves the camera by the time passed; called once a frame by the scene.
    void Update(double seconds);
    // Distance flown along the current route, metres.
    double GetFlownDistance() const { return mDistance; }

private:
    std::shared_ptr<SceneContext> mContext;
    FlyRoutesPtr mRoutes;
    FlyStatus mStatus = FS_Stop;
    double mDistance = 0.0;
};
