// The local frames of a geographic position, and the geographic bounds of a
// box given in a cache's local frame.
//
// A cache's local frame is east-north-up metres of the WGS84 ellipsoid at the
// cache's position. A box turned by a frame is bounded by all eight of its
// corners, not by its minimum and maximum alone.
#pragma once

#include <base/NerqPoint.h>
#include <base/NerqRect2D.h>
#include <math/KxBoundingBox.h>
#include <math/KxMatrix4d.h>

// x from -180 to 180 and y from -90 to 90, bounds included.
bool IsGeographicPosition(const NerqPoint3D& position);

// The local east-north-up frame on the sphere of radius 6378137 at a
// geographic position (degrees, height in metres), Y polar (row vectors,
// p · M): RotationXYZ(-lat, lon, 0) · Translation(SphericalToCartesian(lon,
// lat, h + 6378137)). Only the 3D Tiles export on the sphere places tiles so.
KxMatrix4d SphereLocalFrame(const NerqPoint3D& position);

// The local east-north-up frame on the WGS84 ellipsoid at a geographic position
// (degrees, height in metres), into Z-polar Earth-centred WGS84 coordinates:
// rows east, north, up (the surface normal) and the position itself. The frame
// of 3D Tiles' "transform", and the one every cache we write keeps its
// vertices in.
KxMatrix4d EllipsoidLocalFrame(const NerqPoint3D& position);

// Longitude and latitude bounds (left west, top north, right east, bottom
// south, in degrees) of the box's eight corners, the box standing in the
// east-north-up frame of the ellipsoid at `position`. An empty box gives the
// zero rectangle.
NerqRect2D GeoBoundsOfLocalBox(const KxBoundingBox& box, const NerqPoint3D& position);

// Lowest and highest height above the ellipsoid of the box's eight corners,
// the box standing in the east-north-up frame of the ellipsoid at `position`.
void HeightRangeOfLocalBox(const KxBoundingBox& box, const NerqPoint3D& position, double& minHeight,
                           double& maxHeight);
