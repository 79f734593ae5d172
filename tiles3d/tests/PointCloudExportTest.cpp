#include <tiles3d/PointCloudExport.h>

#include "OsgArrays.h"

#include <gtest/gtest.h>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>

namespace {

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
        if (c.first.empty()) {
            EXPECT_TRUE(points.colours.empty());
            continue;
        }
        ASSERT_EQ(points.colours.size(), 12u);
        EXPECT_EQ(std::vector<uint8_t>(points.colours.begin(), points.colours.begin() + 4), c.first);
    }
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
    ASSERT_EQ(points.positions.size(), 9u);
    // (1,0,0) turns to (0,1,0), then moves to (10,1,0).
    EXPECT_NEAR(points.positions[3], 10.0f, 1e-5);
    EXPECT_NEAR(points.positions[4], 1.0f, 1e-5);
    EXPECT_NEAR(points.positions[5], 0.0f, 1e-5);
    // Normals turn but do not move.
    ASSERT_EQ(points.normals.size(), 9u);
    EXPECT_NEAR(points.normals[0], 0.0f, 1e-6);
    EXPECT_NEAR(points.normals[1], 1.0f, 1e-6);
}

TEST(WritePntsFile, ReportsUnreadableTiles)
{
    std::string error;
    EXPECT_FALSE(WritePntsFile("/nonexistent/tile.osgb", "/tmp/never.pnts", &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

} // namespace
