// Drawn frames where the engine once went wrong: tiles asked for again and again, dark meshes
// without normals, the wheel zooming into a tower, tiles without a sphere never let go.
#include "DrawingTest.h"
#include "EngineTestSupport.h"
#include "NotReadLog.h"

#include "state/CameraMath.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <osgDB/WriteFile>

#include <osg/PagedLOD>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {

// An XML profile at (lon, lat) with one root tile, with or without a sphere.
bool WriteProfile(const QString& path, double lon, double lat, const QString& tile, bool sphere)
{
    // The file list names the root tile and, when sphere is set, a bounding sphere centred at the
    // origin with radius 50; without it the profile gives the tile no sphere at all.
    QString files = "<qrl:Files><qrl:FileName>" + tile + "</qrl:FileName>" +
                    (sphere ? "<qrl:BoundingSphere><qrl:CenterX>0</qrl:CenterX><qrl:CenterY>0</qrl:CenterY>"
                              "<qrl:CenterZ>0</qrl:CenterZ><qrl:Radius>50</qrl:Radius></qrl:BoundingSphere>"
                            : "") +
                    "</qrl:Files>";
    // Longitude and latitude go in as X and Y with nine decimals and Z is zero; %3 receives the
    // file list built above.
    QString xml = QString("<?xml version=\"1.0\"?>\n<DravelinCache xmlns:qrl=\"http://example.test/c\">"
                          "<qrl:Position><qrl:X>%1</qrl:X><qrl:Y>%2</qrl:Y><qrl:Z>0</qrl:Z></qrl:Position>"
                          "<qrl:OSGFiles>%3</qrl:OSGFiles></DravelinCache>")
                      .arg(lon, 0, 'f', 9).arg(lat, 0, 'f', 9).arg(files);
    // The result is what WriteFile reports, so each caller asserts on it.
    return WriteFile(path, xml.toUtf8());
}

using EngineFaultTest = DrawingTest;

// Renders a fixed number of frames 10 ms apart, giving the background pager time to act without
// waiting on any condition; 40 frames take at least 400 ms.
void RenderFrames(SceneControl& control, int frames)
{
    for (int i = 0; i < frames; ++i) {
        control.Render();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The profile names a tile that is never written, so each read of it fails and NotReadLog counts
// it.
TEST_F(EngineFaultTest, ATileFileThatDoesNotExistIsAskedForOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteProfile(folder.path() + "/gone.scp", 12.0, 12.0, "Data/gone.osgb", true));
    // Created before the layer is added, so reads from the very first frames fall within its
    // lifetime.
    NotReadLog log;
    auto reads = [] { return NotReadLog::Count("gone.osgb"); };
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(
        (folder.path() + "/gone.scp").toStdString(), "gone", "gone");
    ASSERT_TRUE(layer->IsValid());
    // From 100 above the tile's position the tile is near enough to be asked for.
    LookAt(control, 12.0, 12.0, 100.0);
    // Once the tile was asked for (the pager reads in the background), more frames ask no more.
    DrawUntil([&](const QImage&) { return reads() >= 1; });
    // After the first request, 40 more frames must leave the count at exactly one: a file that
    // failed is not asked for again.
    RenderFrames(control, 40);
    EXPECT_EQ(reads(), 1);
}

// The tile is left without a sphere: 20 frames from 2e6 away must read nothing, then from 100 away
// the tile must be read once and only once.
TEST_F(EngineFaultTest, ARootTileWithoutASphereIsReadOnlyWhenTheEyeComesNear)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteProfile(folder.path() + "/bare.scp", 14.0, 14.0, "Data/bare.osgb", false));
    NotReadLog log;
    auto reads = [] { return NotReadLog::Count("bare.osgb"); };
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(
        (folder.path() + "/bare.scp").toStdString(), "bare", "bare");
    ASSERT_TRUE(layer->IsValid());
    LookAt(control, 14.0, 14.0, 2.0e6);
    RenderFrames(control, 20);
    EXPECT_EQ(reads(), 0) << "from far away";
    LookAt(control, 14.0, 14.0, 100.0);
    DrawUntil([&](const QImage&) { return reads() >= 1; });
    RenderFrames(control, 20);
    EXPECT_EQ(reads(), 1) << "from near";
}

TEST_F(EngineFaultTest, AMeshWithoutNormalsShowsItsTextureAsItIsAtAnyTilt)
{
    QTemporaryDir folder;
    const QColor texture(200, 120, 40);
    // The texture colour is passed as 0xRRGGBB, with the alpha byte of rgb() masked off.
    osg::ref_ptr<osg::Geode> square = TexturedSquareWithoutNormals(150.0, texture.rgb() & 0xffffff);
    ASSERT_TRUE(WriteOsgbTileCache(folder.path(), "photo", 31.0, 21.0, *square, 0.0, 270.0));
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(
        (folder.path() + "/photo.scp").toStdString(), "photo", "photo");
    ASSERT_TRUE(layer->IsValid());
    FlyingOperatorPtr flying = control.GetScene()->GetFlyingOperator();
    flying->FlyToBounds(layer->GetBounds(), 0);
    // At each tilt the centre must show the texture colour within 12 per channel, so lighting may
    // not darken the mesh as the view tilts.
    for (double tilt : {0.0, 60.0, 80.0}) {
        CameraState camera = flying->GetCamera();
        camera.tilt = tilt;
        flying->SetCamera(camera);
        // This looser rule (channel differences summing below 36) only decides when to stop
        // drawing; the per-channel checks below are what the test asserts.
        auto isTexture = [&](const QColor& c) {
            return std::abs(c.red() - texture.red()) + std::abs(c.green() - texture.green()) +
                       std::abs(c.blue() - texture.blue()) < 36;
        };
        QColor centre = Centre(DrawUntil([&](const QImage& p) { return isTexture(Centre(p)); }));
        EXPECT_NEAR(centre.red(), texture.red(), 12) << tilt << " " << centre.name().toStdString();
        EXPECT_NEAR(centre.green(), texture.green(), 12) << tilt;
        EXPECT_NEAR(centre.blue(), texture.blue(), 12) << tilt;
    }
}

TEST_F(EngineFaultTest, WheelZoomTowardsATowerStopsAtItsRoof)
{
    QTemporaryDir folder;
    // 300 m high.
    ASSERT_TRUE(WriteOsgbModelCache(folder.path(), "tower", 33.0, 23.0, 150.0, 0xffff00));
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(
        (folder.path() + "/tower.scp").toStdString(), "tower", "tower");
    ASSERT_TRUE(layer->IsValid());
    FlyingOperatorPtr flying = control.GetScene()->GetFlyingOperator();
    flying->FlyToBounds(layer->GetBounds(), 0);
    // Waits until the tower covers the centre, so the wheel zooms towards the tower rather than
    // the ground.
    DrawUntil([&](const QImage& p) { return IsYellow(Centre(p)); });
    NerqPoint middle(kWidth / 2, kHeight / 2);
    // Each call is one notch of 120 aimed at the middle of the view; sixty of them give the zoom
    // every chance to pass the roof.
    for (int notch = 0; notch < 60; ++notch)
        control.OnMouseWheel(0, 120, middle);
    // The eye's height is its distance from the globe's centre minus kGlobeRadius; between 300 and
    // 400 means it stopped within 100 above the 300 m roof.
    double eyeHeight = engine::CameraEye(flying->GetCamera()).length() - kGlobeRadius;
    EXPECT_GT(eyeHeight, 300.0);
    EXPECT_LT(eyeHeight, 400.0) << "close above the roof";
    EXPECT_TRUE(IsYellow(Centre(control.ReadPixels())));
}

// A served layer whose tile draws a yellow square and links to finer files outside its folder.
class ServedLayerTest : public EngineFaultTest
{
protected:
    // Builds a folder tree served over local HTTP: the tile lies under services/demo/datas/square,
    // and its two links point upwards out of that folder.
    void SetUp() override
    {
        EngineFaultTest::SetUp();
        // When the base SetUp has skipped for lack of a display, nothing else is built.
        if (IsSkipped())
            return;
        EnsureApplication();
        QString service = root.path() + "/services/demo";
        osg::ref_ptr<osg::Group> tile = new osg::Group;
        tile->addChild(FeatureSquare(150.0, 0xffff00));
        int link = 0;
        QDir().mkpath(service + "/datas");
        // Each link becomes a PagedLOD with a user-defined centre, radius 100 and a range of 0 to
        // 1e9, so it is wanted at any distance. A red bait square is written under datas for each
        // link ("outside" first, then "encoded"), so a request that reached one would find a file
        // there.
        for (const char* outside : {"../../../outside.osgb", "%2e%2e/%2e%2e/%2e%2e/encoded.osgb"}) {
            osg::ref_ptr<osg::PagedLOD> lod = new osg::PagedLOD;
            lod->setCenterMode(osg::LOD::USER_DEFINED_CENTER);
            lod->setRadius(100.0);
            lod->setFileName(0, outside);
            lod->setRange(0, 0.0f, 1.0e9f);
            tile->addChild(lod);
            osg::ref_ptr<osg::Geode> bait = FeatureSquare(10.0, 0xff0000);
            ASSERT_TRUE(osgDB::writeNodeFile(*bait, (service + "/datas/" + (link++ ? "encoded" : "outside") + ".osgb").toStdString()));
        }
        ASSERT_TRUE(WriteOsgbTileCache(service + "/datas/square", "square", 35.0, 25.0, *tile, 0.0, 270.0));
        // The server serves the whole root folder, so the layer's URL is the server's address
        // followed by /services/demo.
        server.reset(new LocalHttpServer(root.path()));
        url = (server->Url() + "/services/demo").toStdString();
    }

    QTemporaryDir root;
    std::unique_ptr<LocalHttpServer> server;
    std::string url;
};

TEST_F(ServedLayerTest, TilesAreFetchedWithTheServicesKeyAndNeverFromOutsideTheLayersFolder)
{
    // The key travels in the layer's query string, and each tile request must carry it on.
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add(url + "?key=s3cret", "square", "square", 15);
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    QImage drawn = DrawUntil([&](const QImage& p) { return IsYellow(Centre(p)); });
    EXPECT_TRUE(IsYellow(Centre(drawn)));
    // Twenty more frames give any linked file time to be asked for before the targets are read.
    RenderFrames(control, 20);
    int tiles = 0;
    // Every target the server saw must end with the key and may name neither bait file, and at
    // least one of them must be a tile file.
    for (const QByteArray& target : server->Targets()) {
        tiles += target.contains(".osgb");
        EXPECT_TRUE(target.endsWith("?key=s3cret")) << target.toStdString();
        EXPECT_FALSE(target.contains("outside") || target.contains("encoded")) << target.toStdString();
    }
    EXPECT_GT(tiles, 0);
}

} // namespace
