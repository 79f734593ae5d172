// Positions on the globe's sphere in the frame the converters write: Y is the polar axis,
// longitude 0 looks along +Z, and a local east-north-up frame sits at every geographic point.
#pragma once

#include <osg/Matrixd>
#include <osg/Vec3d>

namespace engine {

// Cartesian point of (longitude, latitude) in degrees at a height above the sphere.
osg::Vec3d GeoToWorld(double longitude, double latitude, double height);
// Longitude and latitude in degrees and height above the sphere of a Cartesian point.
void WorldToGeo(const osg::Vec3d& point, double& longitude, double& latitude, double& height);
// RotationXYZ(-lat, lon, 0) · Translation(GeoToWorld(lon, lat, height)), row vectors (p · M).
osg::Matrixd EastNorthUpFrame(double longitude, double latitude, double height);
// True when x is a longitude and y a latitude (bounds included).
bool IsGeographic(double x, double y);

} // namespace engine
