// A photogrammetry set (JPEG textures inside its tiles, finest files naming finer ones never
// written) where one finer tile is damaged: the viewer reads it as a tile that cannot be read, and
// its parent stays drawn where it lies, with no crash. A good tile whose link is bad is read and
// merged; nothing outside the set is opened for either.
#include "DrawingTest.h"
#include "EngineTestSupport.h"
#include "NotReadLog.h"
#include "PhotogrammetrySet.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/DamagedOsgb.h>
#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cctype>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// Open ocean, away from the grid's lines.
const double kLongitude = 61.8;
const double kLatitude = -12.4;

struct DamageCase
{
    std::optional<testdata::OsgbDamage> damage;   // none: the tile as written
    int drawnLevel;                               // the level drawn where the tile lies
};

// The tile is good, what it names is not: a link, or an image file.
bool OnlyWhatItNamesIsBad(const DamageCase& given)
{
    const auto place = given.damage ? testdata::OsgbDamagePlaceOf(*given.damage) : testdata::OsgbDamagePlace::TileBytes;
    return place == testdata::OsgbDamagePlace::Link || place == testdata::OsgbDamagePlace::ImageFile;
}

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
        testdata::OsgbTileSetOptions options =
            PhotogrammetrySetOptions((root.path() + "/set").toStdString(), kLongitude, kLatitude);
        options.jpegFiles = true;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        tile = FirstQuadrantFinestFile(set);
        ASSERT_FALSE(tile.empty());
    }

    // Draws the place until the tile's paged level holds what was read for the tile, which `given`
    // gets; the frame after that draws it.
    QImage DrawWhereTheTileLies(std::vector<const osg::Node*>& given)
    {
        control.GetScene()->GetFlyingOperator()->SetCamera(FirstQuadrantView(kLongitude, kLatitude, 40.0, 0.0));
        // The limit only ends a test that would otherwise hang.
        DrawFramesUntil(control, [&](const QImage&) {
            FileMerged merged(TileName());
            layer->GetNode()->accept(merged);
            given = merged.given;
            return merged.merged;
        });
        return control.ReadPixels();
    }

    std::string TileName() const { return tile.substr(tile.find_last_of('/') + 1); }

    // Watches what lies outside the set and the files of other kinds a tile may name beside it.
    void WatchWhatIsNotOfTheSet()
    {
        ASSERT_TRUE(QDir().mkpath(outside) && opened.Watch(outside.toStdString()));
        const QString stem = QString::fromStdString(tile.substr(0, tile.size() - std::string(".osgb").size()));
        for (const QString& stray : {stem + ".obj", stem + ".osg"})
            if (QFile::exists(stray))
                ASSERT_TRUE(opened.Watch(stray.toStdString()));
    }

    QTemporaryDir root;
    const QString outside = root.path() + "/outside";
    testdata::OpenedFiles opened;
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
        ASSERT_TRUE(testdata::WriteDamagedOsgb(tile, *given.damage, error, outside.toStdString())) << error;
    WatchWhatIsNotOfTheSet();
    NotReadLog log;
    layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "oblique", "oblique");
    ASSERT_TRUE(layer->IsValid());
    std::vector<const osg::Node*> tileGiven;
    const QImage picture = DrawWhereTheTileLies(tileGiven);

    EXPECT_EQ(opened.Opened(), std::vector<std::string>());
    ASSERT_FALSE(tileGiven.empty()) << "the pager answered the tile";
    if (OnlyWhatItNamesIsBad(given)) {
        // The good tile's own quad lies away from the view: that it was read is what shows.
        for (const osg::Node* each : tileGiven)
            EXPECT_NE(each->getName(), "coarser level stand-in");
        EXPECT_EQ(NotReadLog::Count(QString::fromStdString(TileName())), 0);
        return;
    }
    const QRect middle(kWidth / 2 - 20, kHeight / 2 - 20, 40, 40);
    const unsigned colour = testdata::LevelColour(given.drawnLevel);
    EXPECT_GT(Share(picture, middle, [&](const QColor& c) { return OfColour(c, colour); }), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Tiles, DamagedTileDrawingTest, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
