// The routes a fly manager holds, read from a fly-route file (".fpf").
#pragma once

#include <engine/EngineTypes.h>

#include <string>
#include <vector>

class FlyRoutes
{
public:
    // Replaces the routes by those of the file; false (and no routes) when the file cannot be
    // read or holds no route with at least two stops.
    bool FromFile(const std::string& path);
    int GetCount() const { return static_cast<int>(mRoutes.size()); }
    FlyRoutePtr GetItem(int index) const;
    // The route a flight follows: the first one read, until another is chosen.
    FlyRoutePtr GetCurrentRoute() const;
    bool SetCurrentRoute(int index);
    void Clear();

private:
    std::vector<FlyRoutePtr> mRoutes;
    int mCurrent = -1;
};
