/*
 * Finds what lies under a pixel. It builds a world ray from the near plane to the far plane by
 * inverting the camera's view and projection, then meets that ray with the drawn geometry below a
 * node or with the globe's sphere.
 */
#include "state/ScreenPick.h"

#include "state/CameraMath.h"

#include <engine/EngineTypes.h>

#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include <cmath>

namespace engine {

ScreenRay RayThroughPixel(const CameraState& camera, double fieldOfView, int x, int y, int width, int height)
{
    // A zero or negative size is taken as 1, so the aspect ratio and the pixel scaling never
    // divide by zero.
    width = std::max(1, width);
    height = std::max(1, height);
    osg::Matrixd toWorld = osg::Matrixd::inverse(CameraViewMatrix(camera) *
                                                 CameraProjection(camera, double(width) / height, fieldOfView));
    // Pixel centers become normalized device coordinates, with y flipped because pixels count from
    // the top. Example: at width 800, x 399 gives nx = 2*399.5/800 - 1 = -0.00125.
    double nx = 2.0 * (x + 0.5) / width - 1.0;
    double ny = 1.0 - 2.0 * (y + 0.5) / height;
    // Depths -1 and 1 are the near and far planes, so the ray runs across the whole view volume.
    return ScreenRay{osg::Vec3d(nx, ny, -1.0) * toWorld, osg::Vec3d(nx, ny, 1.0) * toWorld};
}

bool IntersectNode(osg::Node& node, const ScreenRay& ray, PickHit& hit)
{
    osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector = new osgUtil::LineSegmentIntersector(ray.from, ray.to);
    osgUtil::IntersectionVisitor visitor(intersector.get());
    node.accept(visitor);
    if (!intersector->containsIntersections())
        return false;
    const osgUtil::LineSegmentIntersector::Intersection& first = intersector->getFirstIntersection();
    hit.point = first.getWorldIntersectPoint();
    hit.distance = (hit.point - ray.from).length();
    hit.drawable = first.drawable.get();
    // The first listed vertex is kept when there are no ratios. Otherwise the loop picks the
    // vertex with the largest ratio, which is the one nearest the hit point.
    hit.vertex = first.indexList.empty() ? 0u : first.indexList.front();
    double best = -1.0;
    for (size_t i = 0; i < first.indexList.size() && i < first.ratioList.size(); ++i) {
        if (first.ratioList[i] > best) {
            best = first.ratioList[i];
            hit.vertex = first.indexList[i];
        }
    }
    return true;
}

bool IntersectGlobe(const ScreenRay& ray, osg::Vec3d& point)
{
    // direction becomes a unit vector and length keeps the segment's length. The hit then solves
    // |from + t*direction|^2 = R^2, which gives t = -b ± sqrt(b^2 - c).
    osg::Vec3d direction = ray.to - ray.from;
    double length = direction.normalize();
    double b = ray.from * direction;
    double c = ray.from.length2() - kGlobeRadius * kGlobeRadius;
    double disc = b * b - c;
    if (disc < 0.0)
        return false;
    // The nearer root is tried first. If it lies behind the start, the start is inside the sphere
    // and the farther root is used.
    double t = -b - std::sqrt(disc);
    if (t < 0.0)
        t = -b + std::sqrt(disc);
    // A hit behind the start or past the far plane, beyond the segment's length, doesn't count.
    if (t < 0.0 || t > length)
        return false;
    point = ray.from + direction * t;
    return true;
}

} // namespace engine
