// The current flight route drawn over the globe: its line and its stops, each when switched on.
#pragma once

#include <engine/EngineTypes.h>

#include <osg/Group>

class RouteDrawing
{
public:
    explicit RouteDrawing(osg::Group* parent);
    // Rebuilds the drawing when the route or its switches changed since the last call.
    void Follow(const FlyRoutePtr& route);

private:
    osg::ref_ptr<osg::Group> mGroup;
    const FlyRoute* mRoute = nullptr;
    size_t mStopCount = 0;
    bool mLines = false;
    bool mStops = false;
};
