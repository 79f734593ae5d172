// What lies under a point of the view: the ray through a pixel, and where it first meets the drawn
// layers or the globe.
#pragma once

#include <engine/CameraState.h>

#include <osg/Drawable>
#include <osg/Node>
#include <osg/Vec3d>
#include <osg/observer_ptr>

namespace engine {

struct ScreenRay
{
    osg::Vec3d from;   // on the near plane
    osg::Vec3d to;     // on the far plane
};

struct PickHit
{
    osg::Vec3d point;                       // world
    double distance = 0.0;                  // from the ray's start
    osg::observer_ptr<osg::Drawable> drawable;
    unsigned vertex = 0;                    // the hit triangle's vertex nearest the point
};

// The ray through pixel (x, y) (from the top left) of a viewport of the given size.
ScreenRay RayThroughPixel(const CameraState& camera, double fieldOfView, int x, int y, int width, int height);
// The first drawn geometry below the node that the ray meets.
bool IntersectNode(osg::Node& node, const ScreenRay& ray, PickHit& hit);
// Where the ray first meets the globe's sphere.
bool IntersectGlobe(const ScreenRay& ray, osg::Vec3d& point);

} // namespace engine
