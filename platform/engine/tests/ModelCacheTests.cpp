// Model cache profiles: both layouts, where the cache stands on the globe, and its paged tiles.
#include "EngineTestSupport.h"

#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <osg/MatrixTransform>
#include <osg/PagedLOD>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kRadius = 6378137.0;
const double kDegree = M_PI / 180.0;

osg::MatrixTransform* Placement(const Layer3DPtr& layer)
{
    return dynamic_cast<osg::MatrixTransform*>(layer->GetNode());
}

} // namespace

TEST(ModelCache, XmlProfileTilesArePagedFromTheProfileFolder)
{
    QTemporaryDir folder;
    QByteArray xml =
        "<?xml version=\"1.0\"?>\n<DravelinCache xmlns:qrl=\"http://example.test/DravelinCache/vectorltile\">"
        "<qrl:Position><qrl:X>116.5</qrl:X><qrl:Y>39.9</qrl:Y><qrl:Z>0</qrl:Z></qrl:Position>"
        "<qrl:OSGFiles>"
        "<qrl:Files><qrl:FileName>Data\\Tile_+000_+000\\Tile_+000_+000.osgb</qrl:FileName>"
        "<qrl:BoundingSphere><qrl:CenterX>10</qrl:CenterX><qrl:CenterY>20</qrl:CenterY><qrl:CenterZ>30</qrl:CenterZ>"
        "<qrl:Radius>5</qrl:Radius></qrl:BoundingSphere></qrl:Files>"
        "<qrl:Files><qrl:FileName>Data/Tile_+001_+000/Tile_+001_+000.osgb</qrl:FileName></qrl:Files>"
        "<qrl:FileName>Data/Extra/Extra.osgb</qrl:FileName>"
        "</qrl:OSGFiles></DravelinCache>";
    ASSERT_TRUE(WriteFile(folder.path() + "/tiles.scp", xml));
    Scene scene;
    Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer((folder.path() + "/tiles.scp").toStdString(), "tiles", "tiles");
    ASSERT_TRUE(layer->IsValid());
    osg::MatrixTransform* placed = Placement(layer);
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->getNumChildren(), 3u);
    std::string base = QDir(folder.path()).absolutePath().toStdString() + "/";
    const char* files[] = {"Data/Tile_+000_+000/Tile_+000_+000.osgb", "Data/Tile_+001_+000/Tile_+001_+000.osgb",
                           "Data/Extra/Extra.osgb"};
    for (unsigned i = 0; i < 3; ++i) {
        osg::PagedLOD* lod = dynamic_cast<osg::PagedLOD*>(placed->getChild(i));
        ASSERT_TRUE(lod);
        EXPECT_EQ(lod->getFileName(0), base + files[i]);
        EXPECT_EQ(lod->getNumChildren(), 0u) << "nothing is read before the camera comes near";
    }
    osg::PagedLOD* first = static_cast<osg::PagedLOD*>(placed->getChild(0));
    EXPECT_EQ(first->getCenter(), osg::Vec3d(10, 20, 30));
    EXPECT_NEAR(first->getRadius(), std::sqrt(3.0) * 5, 1e-4) << "the sphere around the profile's cube";
}

TEST(ModelCache, JsonProfileStandsInTheEastNorthUpFrameOfItsPosition)
{
    struct Case
    {
        double lon, lat, height;
    } cases[] = {{0, 0, 0}, {116.5, 39.9, 50}, {-70.25, -33.5, 1200}, {180, -90, 0}};
    QTemporaryDir folder;
    for (const Case& c : cases) {
        QString path = folder.path() + "/city.scp";
        ASSERT_TRUE(WriteJsonModelProfile(path, c.lon, c.lat, c.height, "Tile/Tile.s3mb", 10));
        Scene scene;
        Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer(path.toStdString(), "city", "city");
        ASSERT_TRUE(layer->IsValid()) << c.lon << " " << c.lat;
        osg::Matrixd frame = Placement(layer)->getMatrix();
        // By hand: the point on the sphere, and east, north and up there (Y is the polar axis).
        double lon = c.lon * kDegree, lat = c.lat * kDegree, r = kRadius + c.height;
        osg::Vec3d origin(r * std::cos(lat) * std::sin(lon), r * std::sin(lat), r * std::cos(lat) * std::cos(lon));
        osg::Vec3d east(std::cos(lon), 0, -std::sin(lon));
        osg::Vec3d up(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
        osg::Vec3d north = up ^ east;
        EXPECT_LT((osg::Vec3d(0, 0, 0) * frame - origin).length(), 1e-6);
        EXPECT_LT((osg::Matrixd::transform3x3(osg::Vec3d(1, 0, 0), frame) - east).length(), 1e-9);
        EXPECT_LT((osg::Matrixd::transform3x3(osg::Vec3d(0, 1, 0), frame) - north).length(), 1e-9);
        EXPECT_LT((osg::Matrixd::transform3x3(osg::Vec3d(0, 0, 1), frame) - up).length(), 1e-9);
    }
}
