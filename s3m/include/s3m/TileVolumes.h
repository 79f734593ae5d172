// The bounding volumes of 3D Tiles tiles ("sphere", "box", "region") as
// spheres in the tile's own frame.
#pragma once

#include <math/KxBoundingSphere.h>
#include <math/KxMatrix4d.h>

// "box": centre and three half-axis vectors (12 numbers); the sphere reaches
// the farthest of the eight corners.
KxBoundingSphere BoxVolumeToSphere(const double box[12]);

// "region": west, south, east, north (radians), lowest and highest height
// (metres) on the WGS84 ellipsoid, as a sphere in Earth-centred coordinates
// taken into the tile's frame through the inverse of `tileToEarth` (the tile
// transforms). An invalid sphere when that inverse does not exist.
KxBoundingSphere RegionVolumeToSphere(const double region[6], const KxMatrix4d& tileToEarth);

// False when an element is infinite or NaN (a matrix that could not be
// inverted is all NaN).
bool IsFiniteMatrix(const KxMatrix4d& m);
