// A photogrammetry set whose finest tile links to files the viewer must not read for it: an OBJ
// file (named by a paged level, or by a proxy left to the pager), a scene file whose proxy names
// one, and a good tile outside the set's folder, reached by "..", by an absolute path, below a
// folder stored in the tile and through a symbolic link. The pager leaves each out unopened, with
// no crash, and the tile holding the links stays drawn.
#include "DrawingTest.h"
#include "EngineTestSupport.h"
#include "NotReadLog.h"
#include "PhotogrammetrySet.h"
#include "StrayFiles.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/OpenedFiles.h>
#include <testdata/OsgbTileSet.h>

#include <QTemporaryDir>

#include <ostream>
#include <vector>

namespace {

// Open ocean, away from the grid's lines.
const double kLongitude = 48.6;
const double kLatitude = -31.2;

struct StrayLink
{
    const char* name;
    // The finer file the tile names, and the folder stored in the tile it lies below, from the
    // stray files and the folder outside the set.
    std::string (*child)(const StrayFiles& stray);
    std::string (*databasePath)(const std::string& outside);
    bool byProxy;   // named by a proxy the pager reads, not by the paged levels
};

void PrintTo(const StrayLink& link, std::ostream* out)
{
    *out << link.name;
}

std::string NoFolder(const std::string&)
{
    return std::string();
}

const StrayLink kStrayLinks[] = {
    {"ObjFile", [](const StrayFiles&) { return std::string("evil.obj"); }, NoFolder, false},
    {"ProxyOfObjFile", [](const StrayFiles&) { return std::string("evil.osg"); }, NoFolder, false},
    {"OutsideByParentFolders", [](const StrayFiles&) { return std::string("../../../outside/secret.osgb"); },
     NoFolder, false},
    {"OutsideByAbsolutePath", [](const StrayFiles& stray) { return stray.outside; },
     [](const std::string&) { return std::string("/"); }, false},
    {"OutsideBelowStoredFolder", [](const StrayFiles&) { return std::string("secret.osgb"); },
     [](const std::string& outside) { return outside; }, false},
    {"OutsideThroughSymbolicLink", [](const StrayFiles&) { return std::string("link.osgb"); }, NoFolder, false},
    {"ObjFileOfDeferredProxy", [](const StrayFiles& stray) { return stray.obj; }, NoFolder, true},
};

class StrayLinkDrawingTest : public ::testing::TestWithParam<StrayLink>
{
protected:
    static const int kWidth = 320;
    static const int kHeight = 240;

    void SetUp() override
    {
        control.OnSize(kWidth, kHeight);
        REQUIRE_DISPLAY(control.Initialize(0));
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(
            PhotogrammetrySetOptions((root.path() + "/set").toStdString(), kLongitude, kLatitude), set, error))
            << error;
        tile = FirstQuadrantFinestFile(set);
        ASSERT_FALSE(tile.empty());
        // Were the outside tile read, the root level would show in place of the finest.
        const std::string outside = (root.path() + "/outside").toStdString();
        ASSERT_TRUE(WriteStrayFiles(tile.substr(0, tile.find_last_of('/')), outside, set.rootFiles.front(), stray,
                                    error))
            << error;
        child = GetParam().child(stray);
        ASSERT_TRUE(GetParam().byProxy ? AddDeferredProxy(tile, child, error)
                                       : RelinkFinerFiles(tile, child, GetParam().databasePath(outside), error))
            << error;
        for (const std::string& file : {stray.obj, stray.proxy, stray.outside, outside})
            ASSERT_TRUE(opened.Watch(file)) << file;
    }

    // Draws the place until the paged levels of the tile have been given what was read for the
    // file they name, which `given` gets.
    QImage DrawWhereTheTileLies(std::vector<const osg::Node*>& given)
    {
        control.GetScene()->GetFlyingOperator()->SetCamera(FirstQuadrantView(kLongitude, kLatitude, 40.0, 0.0));
        // The limit only ends a test that would otherwise hang; the frame after the merge draws it.
        DrawFramesUntil(control, [&](const QImage&) {
            FileMerged merged(child);
            layer->GetNode()->accept(merged);
            given = merged.given;
            return merged.merged;
        });
        return control.ReadPixels();
    }

    QTemporaryDir root;
    testdata::OsgbTileSet set;
    std::string tile;
    StrayFiles stray;
    std::string child;
    testdata::OpenedFiles opened;
    SceneControl control;
    Layer3DPtr layer;
};

TEST_P(StrayLinkDrawingTest, IsLeftOutUnopenedAndTheTileStaysDrawn)
{
    NotReadLog log;
    layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(set.profilePath, "oblique", "oblique");
    ASSERT_TRUE(layer->IsValid());
    std::vector<const osg::Node*> given;
    const QImage picture = DrawWhereTheTileLies(given);

    EXPECT_EQ(opened.Opened(), std::vector<std::string>());
    ASSERT_FALSE(given.empty()) << "the pager answered the tile's links";
    for (const osg::Node* each : given)
        EXPECT_EQ(each->getName(), "coarser level stand-in") << "what the link names is not drawn";
    EXPECT_GE(NotReadLog::Count(QString::fromStdString(child)), 1) << "a named line";
    const QRect middle(kWidth / 2 - 20, kHeight / 2 - 20, 40, 40);
    EXPECT_GT(Share(picture, middle, [](const QColor& c) { return OfColour(c, testdata::LevelColour(1)); }), 0.95);
}

INSTANTIATE_TEST_SUITE_P(Links, StrayLinkDrawingTest, ::testing::ValuesIn(kStrayLinks),
                         [](const ::testing::TestParamInfo<StrayLink>& info) { return std::string(info.param.name); });

} // namespace
