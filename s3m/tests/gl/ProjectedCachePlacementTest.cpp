// The viewer draws the S3MB cache of a projected OSGB set where it draws the
// OSGB set itself, apart only by what the grid explains: the viewer takes the
// OSGB tiles' offsets, grid metres, for east-north-up metres at the set's
// position, while the cache holds true east-north-up metres of the ellipsoid.
// Read as the engine's pager reads them and placed by the layers' matrices,
// every vertex of the cache is drawn within a centimetre of where the OSGB
// vertex's grid point goes through PROJ, and the two drawings lie apart by no
// more than the grid's convergence from true north, its scale and the Earth's
// fall below the tangent plane explain: for this set, whose root tiles reach
// 1.5 km from its position 62 km west of its zone's meridian at 22.5° N,
// 6.0 m at most (convergence 0.23°, scale 1.00005, a fall of 0.2 m).
#include "S3MTestSupport.h"

#include <s3m/S3MBTool.h>

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <osg/MatrixTransform>
#include <osg/PagedLOD>
#include <osgDB/ReadFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr const char* kGrid = "EPSG:4547";
const double kPosition[3] = {438000.0, 2489000.0, 20.0};

// Where the engine draws a cache layer's root tiles: each read from the file
// its pager would read with the layer's reading options, every vertex in the
// cache's local frame and placed on the globe by the layer's matrix.
struct DrawnCache
{
    osg::Matrixd placement;
    std::vector<osg::Vec3d> local;
};

DrawnCache DrawnRootTiles(const Layer3DPtr& layer, const std::string& profile)
{
    struct FindPlacement : osg::NodeVisitor
    {
        explicit FindPlacement(const std::string& name) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), name(name) {}
        void apply(osg::MatrixTransform& transform) override
        {
            if (!found && transform.getName() == name)
                found = &transform;
            traverse(transform);
        }
        std::string name;
        osg::MatrixTransform* found = nullptr;
    } find(profile);
    layer->GetNode()->accept(find);
    DrawnCache drawn;
    if (!find.found) {
        ADD_FAILURE() << "no placement of " << profile;
        return drawn;
    }
    drawn.placement = find.found->getMatrix();
    struct Collect : osg::NodeVisitor
    {
        Collect() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
        void apply(osg::Geometry& geometry) override
        {
            const osg::Matrixd inTile = osg::computeLocalToWorld(getNodePath());
            if (auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometry.getVertexArray()))
                for (const osg::Vec3& v : *vertices)
                    points.push_back(osg::Vec3d(v) * inTile);
        }
        std::vector<osg::Vec3d> points;
    } collect;
    for (unsigned i = 0; i < find.found->getNumChildren(); ++i) {
        auto* lod = dynamic_cast<osg::PagedLOD*>(find.found->getChild(i));
        if (!lod)
            continue;
        const osg::ref_ptr<osg::Node> tile = osgDB::readNodeFile(
            lod->getFileName(0), dynamic_cast<const osgDB::Options*>(lod->getDatabaseOptions()));
        EXPECT_TRUE(tile) << lod->getFileName(0);
        if (tile)
            tile->accept(collect);
    }
    drawn.local = collect.points;
    return drawn;
}

double Nearest(const osg::Vec3d& p, const std::vector<osg::Vec3d>& among)
{
    double nearest = 1e300;
    for (const osg::Vec3d& q : among)
        nearest = std::min(nearest, (p - q).length());
    return nearest;
}

// The grid's convergence from true north (radians) and its scale at a grid
// point: where PROJ puts the point 1 km north of it on the grid, in the
// east-north-up frame there.
void GridFactors(const double at[3], double& convergence, double& scale)
{
    const std::vector<s3mtest::Geo> ends =
        s3mtest::ProjInverse(kGrid, {{at[0], at[1], at[2]}, {at[0], at[1] + 1000.0, at[2]}});
    const std::array<double, 3> north = s3mtest::EarthCentredToLocalFrame(
        ends[0], s3mtest::ProjEarthCentred::Get().Forward({ends[1].lon, ends[1].lat, ends[1].height}));
    convergence = std::atan2(north[0], north[1]);
    scale = 1000.0 / std::hypot(north[0], north[1]);
}

TEST(ProjectedCachePlacement, TheCacheIsDrawnWhereTheGridPutsTheOsgbSet)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSetOptions options = testdata::SmallOsgbTileSetOptions(temp.path + "/osgb");
    options.folderCount = 4;
    options.tileSize = 700.0;
    std::copy(kPosition, kPosition + 3, options.position);
    options.coordinateSystem = kGrid;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    S3MBTool tool;
    const ConversionResult cache = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                          NerqUnicodeString((temp.path + "/s3mb").c_str()));
    ASSERT_TRUE(cache.ok) << (cache.failures.empty() ? "" : cache.failures.front());

    Scene scene;
    const Layer3DPtr osgbLayer = scene.GetLayer3Ds()->Add_LocalLayer(set.profilePath, "osgb", "osgb");
    const Layer3DPtr cacheLayer = scene.GetLayer3Ds()->Add_LocalLayer(cache.profilePath, "cache", "cache");
    ASSERT_TRUE(osgbLayer->IsValid());
    ASSERT_TRUE(cacheLayer->IsValid());
    const DrawnCache osgb = DrawnRootTiles(osgbLayer, set.profilePath);
    const DrawnCache converted = DrawnRootTiles(cacheLayer, cache.profilePath);
    ASSERT_FALSE(osgb.local.empty());
    ASSERT_FALSE(converted.local.empty());

    // Where each OSGB vertex's grid point stands, in the cache's frame
    // through PROJ, placed as the viewer places the cache.
    const s3mtest::Geo position = s3mtest::ProjInverse(kGrid, {{kPosition[0], kPosition[1], kPosition[2]}}).front();
    std::vector<std::array<double, 3>> gridPoints;
    for (const osg::Vec3d& o : osgb.local)
        gridPoints.push_back({o.x() + kPosition[0], o.y() + kPosition[1], o.z() + kPosition[2]});
    std::vector<osg::Vec3d> expected, osgbDrawn, convertedDrawn;
    double reach = 0;
    const std::vector<s3mtest::Geo> geographic = s3mtest::ProjInverse(kGrid, gridPoints);
    for (size_t i = 0; i < geographic.size(); ++i) {
        const s3mtest::Geo& g = geographic[i];
        const std::array<double, 3> local = s3mtest::EarthCentredToLocalFrame(
            position, s3mtest::ProjEarthCentred::Get().Forward({g.lon, g.lat, g.height}));
        expected.push_back(osg::Vec3d(local[0], local[1], local[2]) * converted.placement);
        osgbDrawn.push_back(osgb.local[i] * osgb.placement);
        reach = std::max(reach, std::hypot(osgb.local[i].x(), osgb.local[i].y()));
    }
    for (const osg::Vec3d& v : converted.local)
        convertedDrawn.push_back(v * converted.placement);
    double worst = 0, missing = 0, apart = 0;
    for (const osg::Vec3d& v : convertedDrawn) {
        worst = std::max(worst, Nearest(v, expected));
        apart = std::max(apart, Nearest(v, osgbDrawn));
    }
    for (const osg::Vec3d& e : expected)
        missing = std::max(missing, Nearest(e, convertedDrawn));
    EXPECT_LT(worst, 0.01) << "a vertex of the cache is drawn away from its grid point's place";
    EXPECT_LT(missing, 0.01) << "a grid point's place has no vertex of the cache drawn there";

    double convergence = 0, scale = 1;
    GridFactors(kPosition, convergence, scale);
    const double explained =
        reach * (std::abs(convergence) + std::abs(scale - 1.0)) + reach * reach / (2 * s3mtest::kRadius) + 0.01;
    EXPECT_GT(reach, 1400.0);
    EXPECT_LT(apart, explained) << "the two drawings lie further apart than the grid explains";
    RecordProperty("metres_apart", std::to_string(apart));
    RecordProperty("metres_explained", std::to_string(explained));
}

} // namespace
