/*
 * Moves the shared scene camera directly, or sets up a timed flight that frames a rectangle. The
 * flight's start, target and timing are kept in the shared context, where FlyManager::Play also
 * switches it off.
 */
#include <engine/FlyingOperator.h>

#include "state/CameraMath.h"
#include "state/SceneContext.h"

#include <engine/Rectangle2D.h>

FlyingOperator::FlyingOperator(const std::shared_ptr<SceneContext>& context) : mContext(context) {}

void FlyingOperator::FlyToBounds(const Rectangle2DPtr& bounds, int milliseconds)
{
    if (!bounds || bounds->IsEmpty())
        return;
    CameraFlight& flight = mContext->flight;
    flight.from = mContext->camera;
    flight.to = engine::CameraFraming(*bounds, mContext->fieldOfView);
    // Milliseconds become seconds; zero or a negative value means no animation.
    flight.duration = milliseconds > 0 ? milliseconds / 1000.0 : 0.0;
    flight.elapsed = 0.0;
    flight.active = flight.duration > 0.0;
    // Without a duration the camera jumps to the framing at once.
    if (!flight.active)
        mContext->camera = flight.to;
}

bool FlyingOperator::IsFlying() const
{
    return mContext->flight.active;
}

CameraState FlyingOperator::GetCamera() const
{
    return mContext->camera;
}

CameraState FlyingOperator::GetFlightTarget() const
{
    // While flying this is the destination; otherwise it is where the camera already is.
    return mContext->flight.active ? mContext->flight.to : mContext->camera;
}

void FlyingOperator::SetCamera(const CameraState& camera)
{
    // Setting the camera cancels any flight, and the value is clamped to the camera's allowed
    // range.
    mContext->flight.active = false;
    mContext->camera = camera;
    engine::ClampCamera(mContext->camera);
}
