/*
 * Keeps a named group under the given parent that shows the current flight route as an orange line
 * strip and/or points. Follow compares the route pointer, the stop count and the two visibility
 * flags with the last ones seen. It rebuilds the group's single child only when one of them has
 * changed.
 */
#include "drawing/RouteDrawing.h"

#include "state/GeoFrame.h"

#include <engine/FlyRoute.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/LineWidth>
#include <osg/MatrixTransform>
#include <osg/Point>

namespace {

osg::Node* RouteNode(const FlyRoute& route)
{
    const std::vector<FlyStop>& stops = route.GetStops();
    // Relative to the first stop, so that single-precision vertices stay exact.
    osg::Vec3d origin = engine::GeoToWorld(stops.front().longitude, stops.front().latitude, stops.front().altitude);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (const FlyStop& stop : stops)
        vertices->push_back(engine::GeoToWorld(stop.longitude, stop.latitude, stop.altitude) - origin);
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(osg::Vec4(1.0f, 0.75f, 0.1f, 1.0f));
    geometry->setColorArray(colours, osg::Array::BIND_OVERALL);
    if (route.GetIsLinesVisible())
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_LINE_STRIP, 0, GLsizei(vertices->size())));
    if (route.GetIsStopsVisible())
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_POINTS, 0, GLsizei(vertices->size())));
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    osg::StateSet* state = geode->getOrCreateStateSet();
    // Lighting is off, so the one overall colour shows unshaded from any angle.
    state->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    state->setAttributeAndModes(new osg::LineWidth(2.0f), osg::StateAttribute::ON);
    state->setAttributeAndModes(new osg::Point(8.0f), osg::StateAttribute::ON);
    // Vertices hold offsets from the first stop, and this double-precision transform adds that
    // stop back. Large world coordinates therefore never pass through single-precision floats.
    osg::ref_ptr<osg::MatrixTransform> placed = new osg::MatrixTransform(osg::Matrixd::translate(origin));
    placed->addChild(geode);
    return placed.release();
}

} // namespace

RouteDrawing::RouteDrawing(osg::Group* parent) : mGroup(new osg::Group)
{
    mGroup->setName("flight-route");
    parent->addChild(mGroup);
}

void RouteDrawing::Follow(const FlyRoutePtr& route)
{
    const FlyRoute* current = route.get();
    size_t stops = current ? current->GetStops().size() : 0;
    bool lines = current && current->GetIsLinesVisible();
    bool points = current && current->GetIsStopsVisible();
    // When the pointer, stop count and both flags are unchanged, the drawing is left as it is.
    if (current == mRoute && stops == mStopCount && lines == mLines && points == mStops)
        return;
    mRoute = current;
    mStopCount = stops;
    mLines = lines;
    mStops = points;
    mGroup->removeChildren(0, mGroup->getNumChildren());
    // With fewer than two stops, or with neither lines nor points visible, the group stays empty.
    // RouteNode relies on this, because it reads the first stop.
    if (current && stops >= 2 && (lines || points))
        mGroup->addChild(RouteNode(*current));
}
