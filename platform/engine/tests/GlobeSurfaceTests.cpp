// The globe's surface: how it is cut into tiles, how finely its patches follow the sphere from
// where the eye is, and the plain sphere drawn when the picture of the Earth is missing.
#include "caches/PatchCache.h"
#include "drawing/Globe.h"
#include "drawing/SurfacePatch.h"
#include "drawing/TileSelection.h"
#include "drawing/Tiling.h"
#include "state/CameraMath.h"

#include <engine/EngineTypes.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Web Mercator's edge: atan(sinh(pi)) in degrees.
const double kMercatorEdge = 85.0511287798066;

struct ExtentCase
{
    TilingKind kind;
    TileKey key;
    TileExtent extent;
};

class TileExtentTest : public ::testing::TestWithParam<ExtentCase>
{
};

} // namespace

TEST_P(TileExtentTest, CoversItsPartOfTheGlobe)
{
    const ExtentCase& c = GetParam();
    TileExtent extent = Tiling(c.kind).Extent(c.key);
    EXPECT_NEAR(extent.west, c.extent.west, 1e-9);
    EXPECT_NEAR(extent.south, c.extent.south, 1e-9);
    EXPECT_NEAR(extent.east, c.extent.east, 1e-9);
    EXPECT_NEAR(extent.north, c.extent.north, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Tiles, TileExtentTest,
    ::testing::Values(
        // Geographic: two 180° tiles at level 1, rows from the north.
        ExtentCase{TilingKind::Geographic, {1, 0, 0}, {-180, -90, 0, 90}},
        ExtentCase{TilingKind::Geographic, {1, 1, 0}, {0, -90, 180, 90}},
        ExtentCase{TilingKind::Geographic, {2, 3, 1}, {90, -90, 180, 0}},
        ExtentCase{TilingKind::Geographic, {3, 5, 0}, {45, 45, 90, 90}},
        // Web Mercator: four tiles at level 1 meeting at the equator and the prime meridian.
        ExtentCase{TilingKind::WebMercator, {1, 0, 0}, {-180, 0, 0, kMercatorEdge}},
        ExtentCase{TilingKind::WebMercator, {1, 1, 1}, {0, -kMercatorEdge, 180, 0}},
        // Level 2, row 1: from the equator up to atan(sinh(pi / 2)).
        ExtentCase{TilingKind::WebMercator, {2, 2, 1}, {0, 0, 90, 66.51326044311186}}));

TEST(TilingTest, MercatorRowsAreEvenInTheProjectionNotInLatitude)
{
    Tiling tiling(TilingKind::WebMercator);
    TileKey key{1, 0, 0};
    // Half way up the north-west tile in Mercator y is atan(sinh(pi / 2)).
    EXPECT_NEAR(tiling.LatitudeAt(key, 0.5), 66.51326044311186, 1e-9);
    EXPECT_NEAR(tiling.LatitudeAt(key, 0.0), 0.0, 1e-9);
    EXPECT_NEAR(Tiling(TilingKind::Geographic).LatitudeAt({2, 0, 0}, 0.5), 45.0, 1e-9);
}

TEST(TilingTest, ChildrenSplitTheTileInFour)
{
    std::vector<TileKey> children = Tiling::Children({3, 5, 2});
    ASSERT_EQ(children.size(), 4u);
    for (const TileKey& child : children) {
        EXPECT_EQ(child.level, 4);
        EXPECT_EQ(child.x / 2, 5);
        EXPECT_EQ(child.y / 2, 2);
    }
}

namespace {

// How far below the sphere the patch's mesh sinks: a model standing on the sphere floats that
// high above the drawn ground.
double DeepestSag(osg::Node* patch)
{
    osg::MatrixTransform* placed = dynamic_cast<osg::MatrixTransform*>(patch);
    osg::Geometry* geometry = placed->getChild(0)->asGeode()->getDrawable(0)->asGeometry();
    const osg::Vec3Array* vertices = static_cast<const osg::Vec3Array*>(geometry->getVertexArray());
    osg::Vec3d origin = placed->getMatrix().getTrans();
    const int side = kPatchSegments + 1;
    double deepest = 0.0;
    for (int j = 0; j < kPatchSegments; ++j)
        for (int i = 0; i < kPatchSegments; ++i) {
            osg::Vec3d centre;
            for (int k : {j * side + i, j * side + i + 1, (j + 1) * side + i, (j + 1) * side + i + 1})
                centre += osg::Vec3d((*vertices)[k]) + origin;
            deepest = std::max(deepest, kGlobeRadius - (centre / 4).length());
        }
    return deepest;
}

struct EyeCase
{
    double range, tilt;
};

class GlobeMeshTest : public ::testing::TestWithParam<EyeCase>
{
};

} // namespace

// Seen from any height and tilt, the drawn ground sinks below the sphere by less than a pixel: at a
// thousand pixels over the 45° field of view a pixel is 0.785 thousandths of the distance.
TEST_P(GlobeMeshTest, FollowsTheSphereCloselyForItsDistance)
{
    CameraState camera;
    camera.longitude = 116.4;
    camera.latitude = 39.9;
    camera.range = GetParam().range;
    camera.tilt = GetParam().tilt;
    osg::Vec3d eye = engine::CameraEye(camera);
    Tiling tiling(TilingKind::Geographic, 22);
    TileChoice choice;
    choice.visible = [&](const TileKey& key) { return !BeyondHorizon(tiling, key, eye); };
    int checked = 0;
    for (const TileKey& key : SelectTiles(tiling, eye, choice)) {
        osg::BoundingSphere bound = TileBound(tiling, key);
        double distance = (eye - bound.center()).length() - bound.radius();
        if (distance > 20.0 * camera.range)
            continue;
        osg::ref_ptr<osg::Node> patch = BuildSurfacePatch(tiling, key, PatchTexture::World);
        EXPECT_LT(DeepestSag(patch.get()), 0.75e-3 * std::max(distance, 1.0))
            << "tile " << key.level << "/" << key.x << "/" << key.y << " at " << distance << " m";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(Eyes, GlobeMeshTest,
                         ::testing::Values(EyeCase{2.0e7, 0}, EyeCase{1.0e6, 0}, EyeCase{2.0e4, 60},
                                           EyeCase{1500, 75}, EyeCase{300, 85}));

TEST(PatchCacheTest, DropsTheLeastRecentlyDrawnBeyondItsBudget)
{
    PatchCache cache(300);
    for (int i = 0; i < 3; ++i)
        cache.Put({5, i, 0}, new osg::Group, 100, 1);
    cache.Use({5, 0, 0}, 2);
    cache.Put({5, 3, 0}, new osg::Group, 100, 2);
    cache.Trim(2);
    EXPECT_EQ(cache.Bytes(), 300u);
    EXPECT_TRUE(cache.Contains({5, 0, 0})) << "drawn in this frame";
    EXPECT_TRUE(cache.Contains({5, 3, 0}));
    EXPECT_EQ(cache.Contains({5, 1, 0}) + cache.Contains({5, 2, 0}), 1);

    // What the frame draws stays, over budget or not.
    cache.Use({5, 1, 0}, 3);
    cache.Use({5, 2, 0}, 3);
    cache.Use({5, 0, 0}, 3);
    cache.Use({5, 3, 0}, 3);
    cache.Put({5, 4, 0}, new osg::Group, 100, 3);
    cache.Trim(3);
    EXPECT_EQ(cache.Count(), 4u);
}

namespace {

osg::Vec4 Diffuse(osg::Node* globe)
{
    auto* material = dynamic_cast<osg::Material*>(globe->getStateSet()->getAttribute(osg::StateAttribute::MATERIAL));
    return material ? material->getDiffuse(osg::Material::FRONT) : osg::Vec4();
}

} // namespace

TEST(GlobeTest, WithoutThePictureOfTheEarthTheSphereIsTheOcean)
{
    osg::ref_ptr<osg::Node> globe = CreateGlobeSurface("/nonexistent/earth.jpg");
    EXPECT_EQ(globe->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
    EXPECT_EQ(Diffuse(globe.get()), osg::Vec4(kOceanColor[0], kOceanColor[1], kOceanColor[2], 1.0f));
}

TEST(GlobeTest, ThePictureOfTheEarthCoversTheSphere)
{
    if (!QFileInfo::exists(kEarthImagePath))
        GTEST_SKIP() << "the picture of the Earth is not installed";
    osg::ref_ptr<osg::Node> globe = CreateGlobeSurface();
    EXPECT_NE(globe->getStateSet()->getTextureAttribute(0, osg::StateAttribute::TEXTURE), nullptr);
}
