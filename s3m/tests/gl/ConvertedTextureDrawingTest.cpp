// A 3D Tiles tileset converted to S3MB is drawn with its texture the way its
// source shows it: the tile's picture of four plain quadrants
// (QuadrantTexture.h) lies on the ground with its top to the north, so that
// seen from above each quarter of the drawn tile shows the colour of the
// picture's quarter there, and no flip or swap passes.
#include "DrawingTest.h"

#include <s3m/S3MBTool.h>

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/QuadrantTexture.h>
#include <testdata/TempFolder.h>

#include <array>
#include <string>

namespace {

// The quadrant a drawn pixel shows, whatever the light does to it: -1 for none.
int QuadrantOf(const QColor& c)
{
    const unsigned colours[] = {testdata::kQuadrantTopLeft, testdata::kQuadrantTopRight,
                                testdata::kQuadrantBottomLeft, testdata::kQuadrantBottomRight};
    for (int q = 0; q < 4; ++q) {
        const int given[3] = {int(colours[q] >> 16 & 0xff), int(colours[q] >> 8 & 0xff), int(colours[q] & 0xff)};
        const int drawn[3] = {c.red(), c.green(), c.blue()};
        bool match = true;
        for (int k = 0; k < 3 && match; ++k)
            match = given[k] > 128 ? drawn[k] > 90 : drawn[k] < 70;
        if (match)
            return q;
    }
    return -1;
}

class ConvertedTexture : public DrawingTest
{
};

TEST_F(ConvertedTexture, EachQuarterOfTheTileShowsItsSourcesColour)
{
    const double lon = 116.3, lat = 39.9;
    testdata::TempFolder temp;
    std::string tileset, error;
    ASSERT_TRUE(testdata::WriteQuadrantTileset(temp.path + "/tiles", 2, lon, lat, tileset, error)) << error;
    S3MBTool tool;
    const ConversionResult result = tool.ConvertTilesetToS3M(NerqUnicodeString().FromStd(tileset),
                                                             NerqUnicodeString().FromStd(temp.path + "/s3mb"),
                                                             NerqPoint3D(lon, lat, 0), true, false);
    ASSERT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());

    Layer3DPtr layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(result.profilePath, "tile", "tile");
    ASSERT_TRUE(layer->IsValid());
    control.GetScene()->GetFlyingOperator()->FlyToBounds(layer->GetBounds(), 0);
    // What the Earth's picture shows there counts for no quadrant.
    layer->SetIsVisible(false);
    const QImage bare = control.ReadPixels();
    layer->SetIsVisible(true);

    // Tiles are read in the background: draw until all four colours show.
    std::array<int, 4> counts{};
    QRect drawn;
    const QImage picture = DrawUntil([&](const QImage& frame) {
        counts = {};
        drawn = QRect();
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                if (const int q = QuadrantOf(frame.pixelColor(x, y)); q >= 0 && q != QuadrantOf(bare.pixelColor(x, y))) {
                    ++counts[q];
                    drawn |= QRect(x, y, 1, 1);
                }
        return *std::min_element(counts.begin(), counts.end()) > 20;
    });
    for (int q = 0; q < 4; ++q)
        EXPECT_GT(counts[q], 20) << "quadrant " << q << " is not drawn";
    ASSERT_FALSE(HasFailure());

    // The tile spans its corners' box; the middle of each quarter of that
    // box lies inside the tile and far from the picture's quadrant edges.
    struct Place
    {
        double x, y;  // share of the drawn box from its left and its top
        int quadrant;
        const char* name;
    };
    const Place places[] = {{0.25, 0.25, 0, "north-west"}, {0.75, 0.25, 1, "north-east"},
                            {0.25, 0.75, 2, "south-west"}, {0.75, 0.75, 3, "south-east"}};
    for (const Place& place : places) {
        const QPoint at(drawn.left() + int(place.x * drawn.width()), drawn.top() + int(place.y * drawn.height()));
        EXPECT_EQ(QuadrantOf(picture.pixelColor(at)), place.quadrant)
            << "the " << place.name << " quarter of the tile, at " << at.x() << ", " << at.y() << " of the view "
            << drawn.x() << ", " << drawn.y() << ", " << drawn.width() << " x " << drawn.height() << ", shows "
            << picture.pixelColor(at).name().toStdString();
    }
}

} // namespace
