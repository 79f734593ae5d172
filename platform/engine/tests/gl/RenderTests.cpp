// Frames drawn with OpenGL (under a real or virtual X display) and read back.
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>
#include <engine/SceneOption.h>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

class RenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.OnSize(160, 120);
        if (!control.Initialize(0))
            GTEST_SKIP() << "no X display to draw on";
    }

    QColor Centre(const QImage& picture) const { return picture.pixelColor(picture.width() / 2, picture.height() / 2); }

    // Draws until the centre pixel is no longer the given colour (tiles are read in the background).
    QImage DrawUntilCentreChanges(const QColor& from)
    {
        QElapsedTimer clock;
        clock.start();
        QImage picture;
        do {
            picture = control.ReadPixels();
            if (Centre(picture) != from)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (clock.elapsed() < 15000);
        return picture;
    }

    SceneControl control;
};

bool IsOcean(const QColor& c)
{
    return c.blue() > 60 && c.blue() > c.red() + 30 && c.blue() > c.green();
}

bool IsSpace(const QColor& c)
{
    return c.red() < 20 && c.green() < 20 && c.blue() < 30;
}

} // namespace

TEST_F(RenderTest, TheGlobeShowsOceanInTheMiddleAndSpaceAtTheCorners)
{
    QImage picture = control.ReadPixels();
    ASSERT_EQ(picture.size(), QSize(160, 120));
    EXPECT_TRUE(IsOcean(Centre(picture))) << Centre(picture).name().toStdString();
    for (QPoint corner : {QPoint(0, 0), QPoint(159, 0), QPoint(0, 119), QPoint(159, 119)})
        EXPECT_TRUE(IsSpace(picture.pixelColor(corner))) << corner.x() << "," << corner.y();
    EXPECT_EQ(control.GetFrameCount(), 1);
}

TEST_F(RenderTest, TheGridAndTheOceanFollowTheSceneOptions)
{
    SceneOptionPtr option = control.GetScene()->GetSceneOption();
    QImage withGrid = control.ReadPixels();
    option->SetIsLatLonGridVisible(false);
    QImage withoutGrid = control.ReadPixels();
    EXPECT_NE(withGrid, withoutGrid);
    option->SetIsOceanVisible(false);
    EXPECT_FALSE(IsOcean(Centre(control.ReadPixels())));
}

TEST_F(RenderTest, ADrapedImageCoversItsBounds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(WriteImageCache(folder.path(), "red", 10.0, 11.0, 11.0, 10.0, 0xff0000));
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(
        (folder.path() + "/red.sci3d").toStdString(), "red", "red");
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    QColor centre = Centre(control.ReadPixels());
    EXPECT_GT(centre.red(), 200) << centre.name().toStdString();
    EXPECT_LT(centre.green(), 60);
    layer->SetIsVisible(false);
    EXPECT_TRUE(IsOcean(Centre(control.ReadPixels())));
}

class ModelCacheRenderTest : public RenderTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(ModelCacheRenderTest, AppearsWhereItStandsAndGoesWithItsLayer)
{
    QTemporaryDir folder;
    bool s3mb = std::string(GetParam()) == "S3MB";
    ASSERT_TRUE(s3mb ? WriteS3mbModelCache(folder.path(), "tower", 30.0, 20.0, 150.0, 0xffff00)
                     : WriteOsgbModelCache(folder.path(), "tower", 30.0, 20.0, 150.0, 0xffff00));
    Layer3DsPtr layers = control.GetScene()->GetLayer3Ds();
    Layer3DPtr layer = layers->Add_LocalLayer((folder.path() + "/tower.scp").toStdString(), "tower", "tower");
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    QColor empty = Centre(control.ReadPixels());
    QColor centre = Centre(DrawUntilCentreChanges(empty));
    EXPECT_GT(centre.red(), 200) << centre.name().toStdString();
    EXPECT_GT(centre.green(), 200);
    EXPECT_LT(centre.blue(), 60);

    EXPECT_TRUE(layers->RemoveAt(NameKey("tower")));
    EXPECT_EQ(Centre(control.ReadPixels()), empty);
}

INSTANTIATE_TEST_SUITE_P(Tiles, ModelCacheRenderTest, ::testing::Values("OSGB", "S3MB"));
