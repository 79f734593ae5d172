// Geographic bounds of a box given in a tile set's local frame.
//
// A box turned by a frame is bounded by all eight of its corners, not by its
// minimum and maximum alone. The local frame of a geographic position is the
// east-north-up frame on the sphere of radius 6378137 (row vectors, p · M):
// RotationXYZ(-lat, lon, 0) · Translation(SphericalToCartesian(lon, lat, h + 6378137)).
#pragma once

#include <base/NerqPoint.h>
#include <base/NerqRect2D.h>
#include <math/KxBoundingBox.h>
#include <math/KxMatrix4d.h>

// x from -180 to 180 and y from -90 to 90, bounds included.
bool IsGeographicPosition(const NerqPoint3D& position);

// The local east-north-up frame on the sphere at a geographic position
// (degrees, height in metres).
KxMatrix4d SphereLocalFrame(const NerqPoint3D& position);

// The local east-north-up frame on the WGS84 ellipsoid at a geographic position
// (degrees, height in metres), into Z-polar Earth-centred WGS84 coordinates:
// rows east, north, up (the surface normal) and the position itself. The frame
// of 3D Tiles' "transform", and the one vertices with NEU are stored in.
KxMatrix4d EllipsoidLocalFrame(const NerqPoint3D& position);

// Longitude and latitude bounds (left west, top north, right east, bottom
// south, in degrees) of the box's eight corners taken through `frame` into the
// Y-polar Earth-centred frame. An empty box gives the zero rectangle.
NerqRect2D GeoBoundsOfLocalBox(const KxBoundingBox& box, const KxMatrix4d& frame);

// Lowest and highest height above the sphere of the box's eight corners taken
// through `frame`.
void HeightRangeOfLocalBox(const KxBoundingBox& box, const KxMatrix4d& frame, double& minHeight,
                           double& maxHeight);
