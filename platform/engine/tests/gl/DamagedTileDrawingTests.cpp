// A photogrammetry set (JPEG textures inside its tiles, finest files naming finer ones never
// written) where one finer tile is damaged: the viewer reads it as a tile that cannot be read, and
// its parent stays drawn where it lies, with no crash.
#include "DrawingTest.h"
#include "EngineTestSupport.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/DamagedOsgb.h>
#include <testdata/OsgbTileSet.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <ostream>

namespace {

const double kDegree = 0.017453292519943295;
// Open ocean, away from the grid's lines.
const double kLongitude = 61.8;
const double kLatitude = -12.4;
// A place in the first quadrant of the set (metres east and north of its position) whose ground
// lies 4.4 m below the position, under no roof.
const double kEast = 36.0, kNorth = 160.0, kGround = -4.4;

struct DamageCase
{
    std::optional<testdata::OsgbDamage> damage;   // none: the tile as written
    int drawnLevel;                               // the level drawn where the tile lies
};

void PrintTo(const DamageCase& given, std::ostream* out)
{
    *out << (given.damage ? testdata::OsgbDamageName(*given.damage) : "no damage");
}

std::string CaseName(const ::testing::TestParamInfo<DamageCase>& info)
{
    if (!info.param.damage)
        return "NoDamage";
    // "array longer than the file" becomes ArrayLongerThanTheFile; what is no
    // letter or digit starts a new word.
    std::string name;
    bool upper = true;
    for (const char* c = testdata::OsgbDamageName(*info.param.damage); *c; ++c) {
        const bool word = std::isalnum(static_cast<unsigned char>(*c));
        if (word)
            name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
        upper = !word;
    }
    return name;
}

std::vector<DamageCase> Cases()
{
    std::vector<DamageCase> cases = {{std::nullopt, 1}};
    for (testdata::OsgbDamage damage : testdata::kAllOsgbDamages)
        cases.push_back({damage, 0});
    return cases;
}

class DamagedTileDrawingTest : public ::testing::TestWithParam<DamageCase>
{
protected:
    static const int kWidth = 320;
    static const int kHeight = 240;

    void SetUp() override
    {
        control.OnSize(kWidth, kHeight);
        REQUIRE_DISPLAY(control.Initialize(0));
        testdata::OsgbTileSetOptions options;
        options.folder = folder.path().toStdString();
        options.depth = 1;
        options.tileSize = 600.0;
        options.trianglesPerFile = 512;
        options.largeTile = false;
        options.position[0] = kLongitude;
        options.position[1] = kLatitude;
        options.position[2] = 0.0;
        options.jpegFiles = true;
        options.unwrittenFinerFiles = true;
        options.levelColours = true;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        // The finer tile of the first quadrant, where the camera looks.
        const std::string suffix = "_L17_0.osgb";
        auto first = std::find_if(set.files.begin(), set.files.end(), [&](const std::string& file) {
            return file.size() > suffix.size() && file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
        });
        ASSERT_NE(first, set.files.end());
        tile = *first;
    }

    QImage DrawWhereTheTileLies()
    {
        CameraState camera;
        camera.longitude = kLongitude + kEast / (kGlobeRadius * std::cos(kLatitude * kDegree)) / kDegree;
        camera.latitude = kLatitude + kNorth / kGlobeRadius / kDegree;
        camera.height = kGround;
        camera.range = 40.0;
        camera.tilt = 0.0;
        control.GetScene()->GetFlyingOperator()->SetCamera(camera);
        // Frames until the tile's paged level holds what was read for it; the frame after that
        // draws it. The limit only ends a test that would otherwise hang.
        const std::string name = tile.substr(tile.find_last_of('/') + 1);
        DrawFramesUntil(control, [&](const QImage&) {
            FileMerged merged(name);
            layer->GetNode()->accept(merged);
            return merged.merged;
        });
        return control.ReadPixels();
    }

    QTemporaryDir folder;
    testdata::OsgbTileSet set;
    std::string tile;
    SceneControl control;
    Layer3DPtr layer;
};

TEST_P(DamagedTileDrawingTest, TheLevelAboveADamagedTileStaysDrawn)
{
    const DamageCase& given = GetParam();
    std::string error;
    if (given.damage)
        ASSERT_TRUE(testdata::WriteDamagedOsgb(tile, *given.damage, error)) << error;
    layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "oblique", "oblique");
    ASSERT_TRUE(layer->IsValid());
    const QImage picture = DrawWhereTheTileLies();
    const QRect middle(kWidth / 2 - 20, kHeight / 2 - 20, 40, 40);
    const unsigned colour = testdata::LevelColour(given.drawnLevel);
    EXPECT_GT(Share(picture, middle, [&](const QColor& c) { return OfColour(c, colour); }), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Tiles, DamagedTileDrawingTest, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
