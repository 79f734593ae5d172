// Frames drawn with OpenGL (under a real or virtual X display) and read back.
#include "DrawingTest.h"
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <engine/SceneOption.h>

#include <testdata/OsgbTileSet.h>

#include <osg/NodeVisitor>
#include <osg/PagedLOD>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using RenderTest = DrawingTest;

} // namespace

// The test expects a 160 by 120 picture and a frame count of 1 after this single read, so reading
// the pixels draws one frame and the fixture draws none before it.
TEST_F(RenderTest, TheGlobeShowsInTheMiddleAndSpaceAtTheCorners)
{
    QImage picture = control.ReadPixels();
    ASSERT_EQ(picture.size(), QSize(160, 120));
    EXPECT_FALSE(IsSpace(Centre(picture))) << Centre(picture).name().toStdString();
    // These are the last pixels of each edge of the 160 by 120 picture, where only space should
    // lie around the globe.
    for (QPoint corner : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119)})
        EXPECT_TRUE(IsSpace(picture.pixelColor(corner))) << corner.x() << "," << corner.y();
    EXPECT_EQ(control.GetFrameCount(), 1);
}

TEST_F(RenderTest, TheGridFollowsTheSceneOptions)
{
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    QImage withGrid = control.ReadPixels();
    // The grid is drawn before this call. Hiding it must change at least one pixel; where its
    // lines fall is not checked.
    option->SetIsLatLonGridVisible(false);
    QImage withoutGrid = control.ReadPixels();
    EXPECT_NE(withGrid, withoutGrid);
}

TEST_F(RenderTest, ADrapedImageCoversItsBounds)
{
    QTemporaryDir folder;
    // A plain red (0xff0000) image cache over the small area given by the four bounds; its centre
    // is then compared against the Earth's own colour.
    ASSERT_TRUE(WriteImageCache(folder.path(), "red", 10.0, 11.0, 11.0, 10.0, 0xff0000));
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(
        (folder.path() + "/red.sci3d").toStdString(), "red", "red");
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    QColor centre = Centre(control.ReadPixels());
    EXPECT_GT(centre.red(), 200) << centre.name().toStdString();
    EXPECT_LT(centre.green(), 60);
    layer->SetIsVisible(false);
    // The centre with the layer hidden is the reference for the altitude and opacity checks below.
    const QColor bare = Centre(control.ReadPixels());
    EXPECT_LT(bare.red(), 200) << "the Earth under the layer";
    layer->SetIsVisible(true);

    // The eye is some hundred kilometres up: a lowest visible altitude above it hides the layer,
    // a highest one below it too; half opacity mixes the image with the Earth under it.
    double eye = control.GetScene()->GetFlyingOperator()->GetCamera().range;
    // The eye's range is below this lowest visible altitude, so the layer is hidden and the centre
    // must match the bare Earth.
    layer->SetMinVisibleAltitude(eye * 2);
    EXPECT_EQ(Centre(control.ReadPixels()), bare);
    layer->SetMinVisibleAltitude(0);
    // The eye's range is now above the highest visible altitude, so the layer is hidden again.
    layer->SetMaxVisibleAltitude(eye / 2);
    EXPECT_EQ(Centre(control.ReadPixels()), bare);
    // Red comes back at the next line, so the test expects a limit of 0 to put no limit on the
    // layer.
    layer->SetMaxVisibleAltitude(0);
    EXPECT_GT(Centre(control.ReadPixels()).red(), 200);
    layer->SetOpaqueRate(50);
    QColor mixed = Centre(control.ReadPixels());
    // With opacity 50 the centre should be halfway between the image and the Earth. For example, a
    // bare red of 40 gives (255 + 40) / 2 = 147. The image's green and blue are 0, so those
    // channels should be half the bare values, within 30.
    EXPECT_NEAR(mixed.red(), (255 + bare.red()) / 2, 30) << mixed.name().toStdString();
    EXPECT_NEAR(mixed.green(), bare.green() / 2, 30) << mixed.name().toStdString();
    EXPECT_NEAR(mixed.blue(), bare.blue() / 2, 30) << mixed.name().toStdString();
}

class ModelCacheRenderTest : public RenderTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ModelCacheRenderTest, AppearsWhereItStandsAndGoesWithItsLayer)
{
    QTemporaryDir folder;
    // Any parameter other than "S3MB" writes the OSGB form of the same yellow tower.
    bool s3mb = std::string(GetParam()) == "S3MB";
    ASSERT_TRUE(s3mb ? WriteS3mbModelCache(folder.path(), "tower", 30.0, 20.0, 150.0, 0xffff00)
                     : WriteOsgbModelCache(folder.path(), "tower", 30.0, 20.0, 150.0, 0xffff00));
    Layer3DsPtr layers = control.GetScene()->GetLayer3Ds();
    Layer3DPtr layer = layers->Add_LocalLayer((folder.path() + "/tower.scp").toStdString(), "tower", "tower");
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    QColor empty = Centre(control.ReadPixels());
    // The model's tiles arrive over several frames, so frames are drawn until the centre differs
    // from the colour seen before they came.
    QColor centre = Centre(DrawUntilCentreChanges(empty));
    EXPECT_GT(centre.red(), 200) << centre.name().toStdString();
    EXPECT_GT(centre.green(), 200);
    EXPECT_LT(centre.blue(), 60);

    EXPECT_TRUE(layers->RemoveAt(NameKey("tower")));
    // Removing the layer must restore the empty centre in the very next frame.
    EXPECT_EQ(Centre(control.ReadPixels()), empty);
}

INSTANTIATE_TEST_SUITE_P(Tiles, ModelCacheRenderTest, ::testing::Values("OSGB", "S3MB"));

TEST_F(RenderTest, AServiceLayersTilesAreFetchedAsTheCameraNeedsThem)
{
    // The local HTTP server needs the application object this ensures.
    EnsureApplication();
    QTemporaryDir root;
    QString service = root.path() + "/panoverse/services/demo/rest/panoverse";
    ASSERT_TRUE(WriteS3mbModelCache(service + "/datas/tower", "tower", -40.0, -10.0, 150.0, 0x00ffff));
    LocalHttpServer server(root.path());
    std::string url = (server.Url() + "/panoverse/services/demo/rest/panoverse").toStdString();
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add(url, "tower", "tower", 15);
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    QColor empty = Centre(control.ReadPixels());
    QColor centre = Centre(DrawUntilCentreChanges(empty));
    EXPECT_LT(centre.red(), 60) << centre.name().toStdString();
    EXPECT_GT(centre.green(), 200);
    EXPECT_GT(centre.blue(), 200);
    // At least one request for the service's profile and one for a tile of the cache under its
    // datas folder.
    EXPECT_GE(server.RequestCount(), 2) << "the profile, then the tile";
}


TEST_F(RenderTest, AnOsgbTileSetPagesInItsFinerFilesAsTheCameraComesNear)
{
    QTemporaryDir folder;
    testdata::OsgbTileSetOptions options;
    options.folder = folder.path().toStdString();
    options.depth = 2;
    options.largeTile = false;
    options.trianglesPerFile = 32;
    options.textureSize = 4;
    testdata::OsgbTileSet set;
    std::string error;
    ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
    Layer3DPtr layer =
        control.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "oblique", "oblique");
    ASSERT_TRUE(layer->IsValid());

    // From far away nothing below the root files is needed.
    CameraState far;
    far.longitude = options.position[0];
    far.latitude = options.position[1];
    far.range = 2.0e6;
    control.GetScene()->GetFlyingOperator()->SetCamera(far);
    // Ten frames at 2000 km let the pager settle, so that `before` counts only what a far view
    // pages.
    for (int i = 0; i < 10; ++i)
        control.Render();
    LoadedFiles before;
    layer->GetNode()->accept(before);

    CameraState near = far;
    near.range = 60.0;
    control.GetScene()->GetFlyingOperator()->SetCamera(near);
    QElapsedTimer clock;
    clock.start();
    int loaded = 0;
    // Polls for up to 15 s, rendering and recounting the paged files each time; the limit only
    // ends a run that would otherwise hang.
    while (clock.elapsed() < 15000) {
        control.Render();
        LoadedFiles files;
        layer->GetNode()->accept(files);
        loaded = files.count;
        // Near files must exceed the far count by at least two. For example, if before.count is 1,
        // the loop stops once 3 files are in.
        if (loaded > 1 + before.count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(loaded, 1 + before.count) << "the root file and finer files below it";
}
