/*
 * Checks how CollectPointAttributes turns an OpenSceneGraph scene into flat point arrays, and that
 * WritePntsFile reports a tile it cannot read. Each vertex becomes one point: three position
 * floats, four RGBA colour bytes and three normal floats, so a triangle gives 9, 12 and 9 values.
 * The cases cover the colour array kinds accepted, points with a non-finite position dropped along
 * with their attributes, non-finite normals zeroed, uncoloured geometries beside coloured ones,
 * and transforms stacked above a geode.
 */
#include <tiles3d/PointCloudExport.h>

#include "OsgArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

namespace {

// One drawable with three vertices, so nine position floats. With colours null no colour array is
// set; with withNormals every vertex gets the normal (1,0,0), bound per vertex like the colours.
osg::ref_ptr<osg::Geode> Triangle(osg::Array* colours, bool withNormals)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    geometry->setVertexArray(Listed<osg::Vec3Array>({osg::Vec3(0, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(0, 1, 0)}));
    if (colours)
        geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    if (withNormals)
        geometry->setNormalArray(Filled<osg::Vec3Array>(3, osg::Vec3(1, 0, 0)), osg::Array::BIND_PER_VERTEX);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->addDrawable(geometry);
    return geode;
}

TEST(CollectPointAttributes, ColourKindsGiveRgbaBytes)
{
    // first is the expected RGBA of the first point, and empty means the array kind gives no
    // colours. The packed 0x80402010 comes out low byte first as 10,20,40,80. Float 0.5 gives 127,
    // so 0.5*255 = 127.5 is rounded down. 2.0, -0.5 and NaN clamp to 255, 0 and 0. A Vec3 array is
    // not taken.
    struct Case { osg::ref_ptr<osg::Array> colours; std::vector<uint8_t> first; };
    const Case cases[] = {
        {Filled<osg::UIntArray>(3, 0x80402010u), {0x10, 0x20, 0x40, 0x80}},
        {Filled<osg::Vec4Array>(3, osg::Vec4(1.0f, 0.5f, 0.0f, 1.0f)), {255, 127, 0, 255}},
        {Filled<osg::Vec4Array>(3, osg::Vec4(2.0f, -0.5f, NAN, 1.0f)), {255, 0, 0, 255}},
        {Filled<osg::Vec4ubArray>(3, osg::Vec4ub(1, 2, 3, 4)), {1, 2, 3, 4}},
        {new osg::Vec3Array(3), {}},
    };
    for (const Case& c : cases) {
        PointAttributes points;
        CollectPointAttributes(Triangle(c.colours.get(), false), points);
        EXPECT_EQ(points.positions.size(), 9u);
        // Positions are kept even when the colour kind is refused, so a refused array costs
        // colours, not points.
        if (c.first.empty()) {
            EXPECT_TRUE(points.colours.empty());
            continue;
        }
        ASSERT_EQ(points.colours.size(), 12u);
        EXPECT_EQ(std::vector<uint8_t>(points.colours.begin(), points.colours.begin() + 4), c.first);
    }
}

// Points whose position is not finite are left out with their colour and
// normal; normals that are not finite become 0; vertex arrays in double
// precision give points, and arrays of other kinds give no point and so no
// colour or normal either.
TEST(CollectPointAttributes, OnlyFinitePointsWithTheirOwnAttributes)
{
    // points is how many points survive; firstNormal and firstRed belong to the first surviving
    // point.
    struct Case {
        const char* what;
        osg::ref_ptr<osg::Array> vertices;
        osg::ref_ptr<osg::Vec3Array> normals;
        size_t points;
        std::vector<float> firstNormal;
        uint8_t firstRed;
    };
    const osg::Vec3 up(0, 0, 1);
    // In the infinite case vertex 0 is dropped, so the first point kept is vertex 1, with normal
    // up and red 1; attributes taken by place in the list would give it (1,0,0) and red 0. The NaN
    // normal (NaN,0,1) becomes (0,0,0) as a whole, not just in its NaN part.
    const Case cases[] = {
        {"a NaN position", Listed<osg::Vec3Array>({osg::Vec3(0, 0, 0), osg::Vec3(NAN, 0, 0), osg::Vec3(0, 1, 0)}),
         Filled<osg::Vec3Array>(3, up), 2, {0, 0, 1}, 0},
        {"an infinite position", Listed<osg::Vec3Array>({osg::Vec3(INFINITY, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(0, 1, 0)}),
         Listed<osg::Vec3Array>({osg::Vec3(1, 0, 0), up, up}), 2, {0, 0, 1}, 1},
        {"a NaN normal", Listed<osg::Vec3Array>({osg::Vec3(0, 0, 0), osg::Vec3(1, 0, 0), osg::Vec3(0, 1, 0)}),
         Listed<osg::Vec3Array>({osg::Vec3(NAN, 0, 1), up, up}), 3, {0, 0, 0}, 0},
        {"double positions", Listed<osg::Vec3dArray>({osg::Vec3d(0, 0, 0), osg::Vec3d(1, 0, 0), osg::Vec3d(0, 1, 0)}),
         Filled<osg::Vec3Array>(3, up), 3, {0, 0, 1}, 0},
        {"positions of no known kind", Filled<osg::Vec2Array>(3, osg::Vec2(1, 1)), Filled<osg::Vec3Array>(3, up), 0, {}, 0},
    };
    for (const Case& c : cases) {
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
        geometry->setVertexArray(c.vertices);
        geometry->setNormalArray(c.normals, osg::Array::BIND_PER_VERTEX);
        osg::ref_ptr<osg::UIntArray> colours = new osg::UIntArray;
        // Vertex k gets red byte k and alpha 255, in the low-byte-first order shown above, so a
        // point's red tells which vertex it came from.
        for (uint32_t k = 0; k < 3; ++k)
            colours->push_back(0xFF000000u | k);
        geometry->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
        osg::ref_ptr<osg::Geode> geode = new osg::Geode;
        geode->addDrawable(geometry);
        PointAttributes points;
        CollectPointAttributes(geode, points);
        EXPECT_EQ(points.positions.size(), 3 * c.points) << c.what;
        EXPECT_EQ(points.colours.size(), 4 * c.points) << c.what;
        EXPECT_EQ(points.normals.size(), 3 * c.points) << c.what;
        for (float value : points.positions)
            EXPECT_TRUE(std::isfinite(value)) << c.what;
        if (c.points == 0)
            continue;
        EXPECT_EQ(std::vector<float>(points.normals.begin(), points.normals.begin() + 3), c.firstNormal) << c.what;
        // The colour of the first point kept is that of its own vertex.
        EXPECT_EQ(points.colours[0], c.firstRed) << c.what;
    }
}

// A tile whose second geometry has no colours is written without colours, even
// when the first geometry's colours would make up the count.
TEST(CollectPointAttributes, ColoursOfSomeGeometriesOnlyAreDropped)
{
    osg::ref_ptr<osg::Geode> geode = Triangle(Filled<osg::UIntArray>(6, 0xFF0000FFu), false);
    // A second, uncoloured triangle in the same geode gives six points and 18 floats, while the
    // first geometry's six colours would match six points.
    geode->addDrawable(Triangle(nullptr, false)->getDrawable(0));
    PointAttributes points;
    CollectPointAttributes(geode, points);
    EXPECT_EQ(points.positions.size(), 18u);
    EXPECT_TRUE(points.someWithoutColours);
}

TEST(CollectPointAttributes, EveryTransformAboveAGeodeApplies)
{
    // translate(10,0,0) above a plain group above rotate(90° about z) above the geode.
    osg::ref_ptr<osg::MatrixTransform> outer = new osg::MatrixTransform(osg::Matrixd::translate(10, 0, 0));
    osg::ref_ptr<osg::Group> plain = new osg::Group;
    osg::ref_ptr<osg::MatrixTransform> inner =
        new osg::MatrixTransform(osg::Matrixd::rotate(osg::PI_2, osg::Vec3d(0, 0, 1)));
    outer->addChild(plain);
    plain->addChild(inner);
    inner->addChild(Triangle(nullptr, true));

    PointAttributes points;
    CollectPointAttributes(outer, points);
    // positions[3..5] is the second vertex, which is (1,0,0) before the transforms.
    ASSERT_EQ(points.positions.size(), 9u);
    // (1,0,0) turns to (0,1,0), then moves to (10,1,0).
    EXPECT_NEAR(points.positions[3], 10.0f, 1e-5);
    EXPECT_NEAR(points.positions[4], 1.0f, 1e-5);
    EXPECT_NEAR(points.positions[5], 0.0f, 1e-5);
    // Normals turn but do not move.
    ASSERT_EQ(points.normals.size(), 9u);
    // These are the x and y of the first normal: (1,0,0) becomes (0,1,0), with no 10 added to x.
    EXPECT_NEAR(points.normals[0], 0.0f, 1e-6);
    EXPECT_NEAR(points.normals[1], 1.0f, 1e-6);
}

TEST(WritePntsFile, ReportsUnreadableTiles)
{
    std::string error;
    // With a path that does not exist the call returns false, and the error carries the words
    // checked below.
    EXPECT_FALSE(WritePntsFile("/nonexistent/tile.osgb", "/tmp/never.pnts", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

} // namespace
