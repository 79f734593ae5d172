// The geographic bounds a JSON cache profile gets for the box of its tiles.
#pragma once

#include <base/NerqPoint.h>
#include <base/NerqRect2D.h>
#include <math/KxBoundingBox.h>

// For a geographic position: the bounds of the box's eight corners taken
// through the east-north-up frame of the WGS84 ellipsoid there. For a
// projected one: the box moved by the position, in the position's units. The
// box must not be empty.
NerqRect2D ProfileGeoBounds(const KxBoundingBox& box, const NerqPoint3D& position);
