// The geographic bounds of a box in a cache's local frame (east-north-up
// metres of the WGS84 ellipsoid) come from all eight corners, placed as PROJ
// places them.
#include <common/LocalBoxBounds.h>

#include <gtest/gtest.h>

#include <proj.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180.0;

KxBoundingBox Box(KxVector3d min, KxVector3d max)
{
    KxBoundingBox box;
    box.SetMin(min);
    box.SetMax(max);
    return box;
}

// A point from one system to another through PROJ, in the axis order of GIS
// (longitude first).
std::array<double, 3> ProjConvert(const char* from, const char* to, const std::array<double, 3>& point)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, from, to, nullptr);
    PJ* transform = proj_normalize_for_visualization(context, raw);
    const PJ_COORD out = proj_trans(transform, PJ_FWD, proj_coord(point[0], point[1], point[2], 0));
    proj_destroy(transform);
    proj_destroy(raw);
    proj_context_destroy(context);
    return {out.xyz.x, out.xyz.y, out.xyz.z};
}

// A local point of the east-north-up frame at `position` as longitude,
// latitude and ellipsoidal height: the position made Earth-centred by PROJ,
// east, north and up there worked out by hand, the sum taken back by PROJ.
std::array<double, 3> FromLocalFrame(const NerqPoint3D& position, const KxVector3d& local)
{
    const double lon = position.x * kDegree, lat = position.y * kDegree;
    const double east[3] = {-std::sin(lon), std::cos(lon), 0};
    const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
    const double up[3] = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
    std::array<double, 3> p = ProjConvert("EPSG:4979", "EPSG:4978", {position.x, position.y, position.z});
    for (int k = 0; k < 3; ++k)
        p[k] += local.x * east[k] + local.y * north[k] + local.z * up[k];
    return ProjConvert("EPSG:4978", "EPSG:4979", p);
}

TEST(LocalBoxBoundsTest, GeographicPositionIncludesItsEdges)
{
    struct Case { NerqPoint3D position; bool geographic; };
    const Case cases[] = {
        {{180.0, 90.0, 0.0}, true},   {{-180.0, -90.0, 0.0}, true}, {{116.5, 39.9, 50.0}, true},
        {{180.0001, 0.0, 0.0}, false}, {{0.0, -90.5, 0.0}, false}, {{500000.0, 4400000.0, 0.0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGeographicPosition(c.position), c.geographic) << c.position.x << ", " << c.position.y;
}

// Bounds and heights of boxes kilometres wide, against PROJ: off by 1e-9
// degrees (a tenth of a millimetre) at most. A sphere's frame misses by
// metres; the tall, thin box has corners other than its minimum and maximum
// that reach further east and west; the southern box and the one near the
// antimeridian check the signs.
TEST(LocalBoxBoundsTest, BoundsAndHeightsOfTheCornersAreWherePROJPutsThem)
{
    struct Case
    {
        const char* name;
        NerqPoint3D position;
        KxBoundingBox box;
    };
    const Case cases[] = {
        {"at longitude 0, latitude 0", {0.0, 0.0, 0.0}, Box({-1000, -1000, 0}, {1000, 1000, 1000})},
        {"a city at 22.5° N, 2 km of tiles", {114.2, 22.5, 20.0}, Box({-1500, -1200, -30}, {600, 1900, 250})},
        {"a tall, thin box", {116.5, 39.9, 50.0}, Box({-500, -20, 0}, {500, 20, 300})},
        {"south and west", {-70.25, -33.5, 1200.0}, Box({-800, -2000, -50}, {1200, 300, 80})},
        {"near the antimeridian", {179.99, 60.0, 0.0}, Box({-400, -400, 0}, {300, 500, 40})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double west = 1e300, east = -1e300, south = 1e300, north = -1e300, low = 1e300, high = -1e300;
        for (const KxVector3d& corner : c.box.GetCorners()) {
            const std::array<double, 3> g = FromLocalFrame(c.position, corner);
            west = std::min(west, g[0]);
            east = std::max(east, g[0]);
            south = std::min(south, g[1]);
            north = std::max(north, g[1]);
            low = std::min(low, g[2]);
            high = std::max(high, g[2]);
        }
        const NerqRect2D bounds = GeoBoundsOfLocalBox(c.box, c.position);
        EXPECT_NEAR(bounds.left, west, 1e-9);
        EXPECT_NEAR(bounds.right, east, 1e-9);
        EXPECT_NEAR(bounds.bottom, south, 1e-9);
        EXPECT_NEAR(bounds.top, north, 1e-9);
        double minHeight = 0.0, maxHeight = 0.0;
        HeightRangeOfLocalBox(c.box, c.position, minHeight, maxHeight);
        EXPECT_NEAR(minHeight, low, 1e-4);
        EXPECT_NEAR(maxHeight, high, 1e-4);
    }
}

TEST(LocalBoxBoundsTest, EmptyBoxGivesZeroBounds)
{
    EXPECT_EQ(GeoBoundsOfLocalBox(KxBoundingBox(), NerqPoint3D(10, 10, 0)), NerqRect2D());
    double low = 1.0, high = 1.0;
    HeightRangeOfLocalBox(KxBoundingBox(), NerqPoint3D(10, 10, 0), low, high);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
}

} // namespace
