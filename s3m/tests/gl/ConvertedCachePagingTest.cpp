// A cache converted from OSGB to S3MB, drawn by the viewer's engine from close by: it stays drawn
// long after its first tiles are in, and it pages down to its finest level there. The levels'
// textures have colours of their own, so that a picture tells which level is drawn.
#include <s3m/S3MBTool.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/OsgbTileSet.h>
#include <testdata/RequireDisplay.h>
#include <testdata/TempFolder.h>

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace {

const int kWidth = 640, kHeight = 480;
const double kDegree = 0.017453292519943295;
const double kLongitude = 160.2, kLatitude = -12.6;   // open ocean

// Share of the middle of the picture drawn in the colour of a level's texture: its strongest
// channel stands out, lit or not.
double LevelShare(const QImage& picture, int level)
{
    const unsigned rgb = testdata::LevelColour(level);
    const int given[3] = {int(rgb >> 16 & 0xff), int(rgb >> 8 & 0xff), int(rgb & 0xff)};
    const int strongest = given[0] > 128 ? 0 : given[1] > 128 ? 1 : 2;
    int count = 0, all = 0;
    for (int y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
        for (int x = kWidth / 2 - 20; x < kWidth / 2 + 20; ++x, ++all) {
            const QColor c = picture.pixelColor(x, y);
            const int drawn[3] = {c.red(), c.green(), c.blue()};
            bool stands = true;
            for (int i = 0; i < 3; ++i)
                stands = stands && (i == strongest || drawn[strongest] > 40 + 1.4 * drawn[i]);
            count += stands;
        }
    return double(count) / all;
}

class ConvertedCachePaging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.OnSize(kWidth, kHeight);
        REQUIRE_DISPLAY(control.Initialize(0));
        testdata::OsgbTileSetOptions options;
        options.folder = temp.path + "/osgb";
        options.depth = 1;
        options.tileSize = 600.0;
        options.trianglesPerFile = 512;
        options.largeTile = false;
        options.position[0] = kLongitude;
        options.position[1] = kLatitude;
        options.position[2] = 0.0;
        options.levelColours = true;
        testdata::OsgbTileSet set;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        S3MBTool tool;
        const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                               NerqUnicodeString((temp.path + "/s3mb").c_str()));
        ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
        layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(result.profilePath, "cache", "cache");
        ASSERT_TRUE(layer->IsValid());
        // Straight down from 160 m on a place of the set (36 m east, 160 m north of its position)
        // under no roof.
        CameraState camera;
        camera.longitude = kLongitude + 36.0 / (6378137.0 * std::cos(kLatitude * kDegree)) / kDegree;
        camera.latitude = kLatitude + 160.0 / 6378137.0 / kDegree;
        camera.height = -4.4;
        camera.range = 160.0;
        control.GetScene()->GetFlyingOperator()->SetCamera(camera);
    }

    // Draws until the picture passes the check (tiles are read in the background), at most 30 s,
    // and returns the last picture.
    QImage DrawUntil(const std::function<bool(const QImage&)>& done)
    {
        QElapsedTimer clock;
        clock.start();
        QImage picture;
        do {
            picture = control.ReadPixels();
            if (done(picture))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (clock.elapsed() < 30000);
        return picture;
    }

    // Draws for the given time and returns the last picture.
    QImage DrawFor(int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        return DrawUntil([&](const QImage&) { return clock.elapsed() >= milliseconds; });
    }

    static bool Drawn(const QImage& picture) { return LevelShare(picture, 0) + LevelShare(picture, 1) > 0.95; }

    testdata::TempFolder temp;
    SceneControl control;
    Layer3DPtr layer;
};

TEST_F(ConvertedCachePaging, StaysDrawnLongAfterItsFirstTilesAreIn)
{
    ASSERT_TRUE(Drawn(DrawUntil(Drawn))) << "the first tiles never came in";
    const QImage picture = DrawFor(3000);
    EXPECT_GT(LevelShare(picture, 0) + LevelShare(picture, 1), 0.95);
}

TEST_F(ConvertedCachePaging, ShowsItsFinestLevelFromCloseBy)
{
    EXPECT_GT(LevelShare(DrawUntil([](const QImage& picture) { return LevelShare(picture, 1) > 0.95; }), 1), 0.95);
}

} // namespace
