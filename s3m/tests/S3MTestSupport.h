// Test helpers of the S3M conversion: independent geodesy (PROJ and the
// east-north-up frame of the ellipsoid worked out by hand), the model
// vertices of a container read by the tools' own reader, and the vertices of
// a scene-graph file.
#pragma once

#include <testdata/ContainerSummary.h>

#include <osg/Geometry>
#include <osg/NodeVisitor>
#include <osgDB/ReadFile>

#include <proj.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace s3mtest {

constexpr double kRadius = 6378137.0;
constexpr double kDegree = M_PI / 180.0;

struct Geo
{
    double lon, lat, height;
};

// (easting, northing, height) in `crs` to longitude and latitude through PROJ.
inline std::vector<Geo> ProjInverse(const char* crs, const std::vector<std::array<double, 3>>& points)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(context, crs, "EPSG:4326", nullptr);
    PJ* transform = proj_normalize_for_visualization(context, raw);
    std::vector<Geo> out;
    for (const auto& p : points) {
        const PJ_COORD c = proj_trans(transform, PJ_FWD, proj_coord(p[0], p[1], 0, 0));
        out.push_back({c.xy.x, c.xy.y, p[2]});
    }
    proj_destroy(transform);
    proj_destroy(raw);
    proj_context_destroy(context);
    return out;
}

// Longitude, latitude and ellipsoidal height to Earth-centred coordinates on
// WGS84 and back (EPSG:4979 to EPSG:4978), through PROJ; made once, as tests
// take thousands of vertices through it.
class ProjEarthCentred
{
public:
    static const ProjEarthCentred& Get()
    {
        static const ProjEarthCentred instance;
        return instance;
    }
    std::array<double, 3> Forward(const std::array<double, 3>& p) const { return Trans(PJ_FWD, p); }
    std::array<double, 3> Inverse(const std::array<double, 3>& p) const { return Trans(PJ_INV, p); }

private:
    ProjEarthCentred()
        : mContext(proj_context_create()), mRaw(proj_create_crs_to_crs(mContext, "EPSG:4979", "EPSG:4978", nullptr)),
          mTransform(proj_normalize_for_visualization(mContext, mRaw))
    {
    }
    ~ProjEarthCentred()
    {
        proj_destroy(mTransform);
        proj_destroy(mRaw);
        proj_context_destroy(mContext);
    }
    std::array<double, 3> Trans(PJ_DIRECTION direction, const std::array<double, 3>& p) const
    {
        const PJ_COORD out = proj_trans(mTransform, direction, proj_coord(p[0], p[1], p[2], 0));
        return {out.xyz.x, out.xyz.y, out.xyz.z};
    }
    PJ_CONTEXT* mContext;
    PJ* mRaw;
    PJ* mTransform;
};

// East, north and up of the WGS84 ellipsoid at `at`, Earth-centred, worked
// out by hand.
struct EastNorthUp
{
    std::array<double, 3> east, north, up;
};

inline EastNorthUp EastNorthUpAt(const Geo& at)
{
    const double lon = at.lon * kDegree, lat = at.lat * kDegree;
    return {{-std::sin(lon), std::cos(lon), 0},
            {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)},
            {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)}};
}

// A point of a cache's local frame at `at` (east-north-up metres of the WGS84
// ellipsoid), Earth-centred: `at` made Earth-centred by PROJ (EPSG:4978),
// east, north and up there worked out by hand.
inline std::array<double, 3> LocalFrameToEarthCentred(const Geo& at, double x, double y, double z)
{
    const EastNorthUp axes = EastNorthUpAt(at);
    std::array<double, 3> p = ProjEarthCentred::Get().Forward({at.lon, at.lat, at.height});
    for (int k = 0; k < 3; ++k)
        p[k] += x * axes.east[k] + y * axes.north[k] + z * axes.up[k];
    return p;
}

// An Earth-centred point in a cache's local frame at `at`.
inline std::array<double, 3> EarthCentredToLocalFrame(const Geo& at, const std::array<double, 3>& p)
{
    const EastNorthUp axes = EastNorthUpAt(at);
    const std::array<double, 3> origin = ProjEarthCentred::Get().Forward({at.lon, at.lat, at.height});
    std::array<double, 3> local{};
    for (int k = 0; k < 3; ++k) {
        const double d = p[k] - origin[k];
        local[0] += d * axes.east[k];
        local[1] += d * axes.north[k];
        local[2] += d * axes.up[k];
    }
    return local;
}

// The same point as longitude, latitude and height above the ellipsoid, taken
// back by PROJ.
inline Geo FromLocalFrame(const Geo& at, double x, double y, double z)
{
    const std::array<double, 3> g = ProjEarthCentred::Get().Inverse(LocalFrameToEarthCentred(at, x, y, z));
    return {g[0], g[1], g[2]};
}

// Where the viewer draws a point of a cache's local frame at `at`: its globe
// is the sphere of radius 6378137 (Y the polar axis), and it places the frame
// by the position with east, north and up there. As longitude, latitude and
// height of that globe.
inline Geo OnTheViewersGlobe(const Geo& at, double x, double y, double z)
{
    const double lon = at.lon * kDegree, lat = at.lat * kDegree, r = kRadius + at.height;
    const double up[3] = {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
    const double east[3] = {std::cos(lon), 0, -std::sin(lon)};
    const double north[3] = {up[1] * east[2] - up[2] * east[1], up[2] * east[0] - up[0] * east[2],
                             up[0] * east[1] - up[1] * east[0]};
    double p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = r * up[k] + x * east[k] + y * north[k] + z * up[k];
    const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    return {std::atan2(p[0], p[2]) / kDegree, std::asin(p[1] / length) / kDegree, length - kRadius};
}

// Metres between two nearby geographic points on the sphere.
inline double Metres(const Geo& a, const Geo& b)
{
    const double dx = (a.lon - b.lon) * kDegree * kRadius * std::cos(a.lat * kDegree);
    const double dy = (a.lat - b.lat) * kDegree * kRadius;
    const double dz = a.height - b.height;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Row vector times a row-by-row matrix.
inline std::array<double, 3> Apply(const std::array<double, 3>& p, const std::array<double, 16>& m)
{
    return {p[0] * m[0] + p[1] * m[4] + p[2] * m[8] + m[12], p[0] * m[1] + p[1] * m[5] + p[2] * m[9] + m[13],
            p[0] * m[2] + p[1] * m[6] + p[2] * m[10] + m[14]};
}

// Every vertex a container draws, in model coordinates.
inline std::vector<std::array<double, 3>> ModelVertices(const testdata::ContainerSummary& summary)
{
    std::vector<std::array<double, 3>> out;
    for (size_t g = 0; g < summary.geodes.size(); ++g)
        for (std::uint32_t s : summary.geodes[g]) {
            const auto& skeleton = summary.skeletons[s];
            for (size_t i = 0; i + skeleton.dimension <= skeleton.positions.size(); i += skeleton.dimension) {
                std::array<double, 3> p{};
                for (int k = 0; k < 3 && k < skeleton.dimension; ++k)
                    p[k] = skeleton.positions[i + k];
                out.push_back(Apply(Apply(p, skeleton.matrix), summary.geodePositions[g]));
            }
        }
    return out;
}

// Every vertex of a scene-graph file with its transforms applied, read with
// the reader options given.
inline std::vector<std::array<double, 3>> SceneVertices(const std::string& path,
                                                        const osgDB::Options* options = nullptr)
{
    struct Collect : osg::NodeVisitor
    {
        Collect() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Geometry& geometry) override
        {
            const osg::Matrixd world = osg::computeLocalToWorld(getNodePath());
            if (auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometry.getVertexArray()))
                for (const osg::Vec3& v : *vertices) {
                    const osg::Vec3d w = osg::Vec3d(v) * world;
                    points.push_back({w.x(), w.y(), w.z()});
                }
        }
        std::vector<std::array<double, 3>> points;
    } collect;
    osg::ref_ptr<osg::Node> scene = osgDB::readNodeFile(path, options);
    if (scene)
        scene->accept(collect);
    return collect.points;
}

} // namespace s3mtest
