// Where the camera of the scene looks from: a target on the globe seen from a distance,
// turned by a heading and tilted away from looking straight down.
#pragma once

struct CameraState
{
    double longitude = 110.0;   // target, degrees
    double latitude = 30.0;     // target, degrees
    double height = 0.0;        // target above the sphere, metres
    double range = 2.0e7;       // eye to target, metres
    double heading = 0.0;       // degrees clockwise from north
    double tilt = 0.0;          // degrees away from looking straight down, 0 to 85
};
