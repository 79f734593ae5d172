// The camera of a scene in numbers: its view and projection matrices, the eye position, and the
// state that frames a rectangle or lies between two states of a flight.
#pragma once

#include <engine/CameraState.h>
#include <engine/Rectangle2D.h>

#include <osg/Matrixd>
#include <osg/Vec3d>

namespace engine {

// The view's vertical field of view (the scene's camera angle), degrees: 45 unless set, kept
// within these bounds.
const double kFieldOfViewY = 45.0;
const double kMinFieldOfView = 10.0;
const double kMaxFieldOfView = 120.0;
const double kMinRange = 10.0;
const double kMaxRange = 3.0e7;

osg::Vec3d CameraEye(const CameraState& camera);
osg::Matrixd CameraViewMatrix(const CameraState& camera);
osg::Matrixd CameraProjection(const CameraState& camera, double aspect, double fieldOfView);
// Looking straight down on the rectangle's centre from where the whole rectangle shows.
CameraState CameraFraming(const Rectangle2D& bounds, double fieldOfView);
// The state a fraction t (0 to 1) of the way between two states, rising between far-apart ones.
CameraState CameraBetween(const CameraState& from, const CameraState& to, double t);
// Keeps the state inside its ranges (latitude, range, tilt; longitude wrapped).
void ClampCamera(CameraState& camera);

} // namespace engine
