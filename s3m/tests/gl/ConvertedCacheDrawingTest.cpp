// A converted OSGB cache in the viewer's engine: it opens as a layer whose
// bounds hold the tile set, and it is drawn where it stands.
#include "S3MTestSupport.h"

#include <s3m/S3MBTool.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Rectangle2D.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/OsgbTileSet.h>
#include <testdata/RequireDisplay.h>
#include <testdata/TempFolder.h>

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <thread>

namespace {

// Share of the pixels that differ clearly between two pictures of one size.
double ChangedShare(const QImage& a, const QImage& b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 30;
        }
    return double(changed) / (a.width() * a.height());
}

class ConvertedCache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testdata::OsgbTileSetOptions options;
        options.folder = temp.path + "/osgb";
        options.folderCount = 4;
        options.depth = 1;
        options.trianglesPerFile = 32;
        options.largeTile = false;
        options.textureSize = 8;
        options.position[0] = 438000.0;
        options.position[1] = 4420000.0;
        options.position[2] = 20.0;
        options.coordinateSystem = "EPSG:4547";
        testdata::OsgbTileSet set;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        S3MBTool tool;
        const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                               NerqUnicodeString((temp.path + "/s3mb").c_str()));
        ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
        profile = result.profilePath;
        // The four folders cover 200 m by 200 m from the position (two by two tiles of 100 m):
        // their corners through PROJ, where the viewer's globe puts them.
        const s3mtest::Geo position = s3mtest::ProjInverse("EPSG:4547", {{438000.0, 4420000.0, 20.0}}).front();
        for (const s3mtest::Geo& corner :
             s3mtest::ProjInverse("EPSG:4547", {{438000.0, 4420000.0, 0}, {438200.0, 4420200.0, 0}})) {
            const std::array<double, 3> local = s3mtest::EarthCentredToLocalFrame(
                position, s3mtest::ProjEarthCentred::Get().Forward({corner.lon, corner.lat, corner.height}));
            corners.push_back(s3mtest::OnTheViewersGlobe(position, local[0], local[1], local[2]));
        }
    }

    testdata::TempFolder temp;
    std::string profile;
    std::vector<s3mtest::Geo> corners;
};

TEST_F(ConvertedCache, OpensAsALayerWhoseBoundsHoldTheTileSet)
{
    Scene scene;
    Layer3DPtr layer = scene.GetLayer3Ds()->Add_LocalLayer(profile, "cache", "cache");
    ASSERT_TRUE(layer->IsValid());
    Rectangle2DPtr bounds = layer->GetBounds();
    const double slack = 1e-7;  // about a centimetre
    EXPECT_LE(bounds->GetLeft(), corners[0].lon + slack);
    EXPECT_LE(bounds->GetBottom(), corners[0].lat + slack);
    EXPECT_GE(bounds->GetRight(), corners[1].lon - slack);
    EXPECT_GE(bounds->GetTop(), corners[1].lat - slack);
    EXPECT_LT(bounds->GetWidth(), 0.01) << "and not much more";
}

TEST_F(ConvertedCache, IsDrawnWhereItStands)
{
    SceneControl control;
    control.OnSize(160, 120);
    REQUIRE_DISPLAY(control.Initialize(0));
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(profile, "cache", "cache");
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    layer->SetIsVisible(false);
    const QImage bare = control.ReadPixels();
    layer->SetIsVisible(true);
    // Tiles are read in the background: draw until the model shows, at most 15 s.
    QElapsedTimer clock;
    clock.start();
    double changed = 0;
    while (clock.elapsed() < 15000) {
        changed = ChangedShare(bare, control.ReadPixels());
        if (changed > 0.2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(changed, 0.2) << "the cache covers much of the view it was flown to";
}

} // namespace
