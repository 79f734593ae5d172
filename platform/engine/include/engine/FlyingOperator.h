// Moves the scene's camera: flights to a rectangle and direct placement.
#pragma once

#include <engine/CameraState.h>
#include <engine/EngineTypes.h>

#include <memory>

struct SceneContext;

class FlyingOperator
{
public:
    explicit FlyingOperator(const std::shared_ptr<SceneContext>& context);

    // Flies the camera to look straight down on the rectangle, framing it whole. The flight
    // takes the given time in milliseconds (0 jumps); an empty handle does nothing.
    void FlyToBounds(const Rectangle2DPtr& bounds, int milliseconds);
    bool IsFlying() const;
    // The camera now, and where the running flight (if any) ends.
    CameraState GetCamera() const;
    CameraState GetFlightTarget() const;
    void SetCamera(const CameraState& camera);

private:
    std::shared_ptr<SceneContext> mContext;
};
