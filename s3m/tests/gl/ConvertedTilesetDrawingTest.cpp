// A 3D Tiles tileset converted to S3MB opens in the viewer's engine as a layer
// and is drawn where its root transform puts it.
#include <s3m/S3MBTool.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Rectangle2D.h>
#include <engine/Scene.h>
#include <engine/SceneControl.h>

#include <testdata/RequireDisplay.h>
#include <testdata/TempFolder.h>

#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <thread>

namespace {

// Converts a sample tileset to S3MB, opens the result as a layer, checks its bounds against the
// city's known place, then draws until the city changes enough of the view.
TEST(ConvertedTileset, OpensAsALayerAndIsDrawn)
{
    testdata::TempFolder temp;
    S3MBTool tool;
    const std::string tileset =
        std::string(VELMOR_SHARED_DATA_DIR) + "/3dtiles-samples/TilesetWithRequestVolume/tileset.json";
    const ConversionResult result = tool.ConvertTilesetToS3M(NerqUnicodeString().FromStd(tileset),
                                                             NerqUnicodeString().FromStd(temp.path),
                                                             NerqPoint3D(-75.6125, 40.0415, 0), true, false);
    ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());

    SceneControl control;
    control.OnSize(160, 120);
    REQUIRE_DISPLAY(control.Initialize(0));
    // The layer is opened from the profile the conversion wrote, so an invalid layer points at the
    // converted output rather than at the sample.
    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(result.profilePath, "city", "city");
    ASSERT_TRUE(layer->IsValid());
    // The city stands about -75.612 E, 40.042 N, some hundred metres across.
    Rectangle2DPtr bounds = layer->GetBounds();
    EXPECT_NEAR((bounds->GetLeft() + bounds->GetRight()) / 2, -75.612, 0.01);
    EXPECT_NEAR((bounds->GetTop() + bounds->GetBottom()) / 2, 40.042, 0.01);
    // At 40° N, 0.02° of longitude is about 1.7 km, which leaves room for a city some hundred
    // metres across.
    EXPECT_LT(bounds->GetWidth(), 0.02);

    control.GetScene()->GetFlyingOperator()->FlyToBounds(bounds, 0);
    // With the layer hidden, the view flown to yields a baseline picture that every later frame is
    // compared against.
    layer->SetIsVisible(false);
    const QImage bare = control.ReadPixels();
    layer->SetIsVisible(true);
    // Tiles are read in the background: draw until the city shows, at most 15 s.
    QElapsedTimer clock;
    clock.start();
    int changed = 0;
    // The target is half a percent of the view: for 160 x 120 that is 96 changed pixels.
    while (clock.elapsed() < 15000 && changed < bare.width() * bare.height() / 200) {
        const QImage drawn = control.ReadPixels();
        changed = 0;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x) {
                const QColor p = bare.pixelColor(x, y), q = drawn.pixelColor(x, y);
                // A pixel counts as changed when its three channel differences add up to more than
                // 30, and the comparison adds 0 or 1.
                changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                               std::abs(p.blue() - q.blue()) > 30;
            }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // If the 15 s run out, `changed` holds the count of the last frame read.
    EXPECT_GE(changed, bare.width() * bare.height() / 200) << "the city shows in the view it was flown to (its buildings cover little of the bounds)";
}

} // namespace
