// A photogrammetry set, in OSGB tiles and converted to S3MB, whose finest tile in view links to
// itself or to its parent tile, or where a named pipe or a folder stands in place of that tile.
// The viewer pages a cycle no deeper than the tiles on its path: from the same views it reads the
// same tiles as for the set without the cycle, names the link once, and draws the tile holding it.
// Where no regular file is, the level above stays drawn and the file is named, and nothing blocks.
#include "DrawingTest.h"
#include "EngineTestSupport.h"
#include "NotReadLog.h"
#include "PhotogrammetrySet.h"
#include "StrayFiles.h"

#include <engine/FlyingOperator.h>
#include <engine/Layer3D.h>
#include <engine/Layer3Ds.h>
#include <engine/Scene.h>

#include <testdata/OsgbTileSet.h>

#include <osgDB/FileNameUtils>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Open ocean, away from the grid's lines.
const double kCycleLongitude = -23.7;
const double kCycleLatitude = -41.9;

const char* const kStandInName = "coarser level stand-in";

enum class CacheOf { Osgb, S3mb };

// What the finest tile of the first quadrant links to, or what stands in its place.
enum class Fault { None, LinkToItself, LinkToItsParent, NamedPipe, Folder };

struct FaultCase
{
    const char* name;
    CacheOf cache;
    Fault fault;
};

void PrintTo(const FaultCase& given, std::ostream* out)
{
    *out << given.name;
}

std::string FaultCaseName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

std::string TileExtension(CacheOf cache)
{
    return cache == CacheOf::Osgb ? ".osgb" : ".s3mb";
}

std::string WithExtension(const std::string& osgbPath, CacheOf cache)
{
    return osgDB::getNameLessExtension(osgbPath) + TileExtension(cache);
}

// The names of the tiles the paged levels below a node have read, each time it was read; stand-ins
// of tiles not read are none.
struct PagedTileNames : osg::NodeVisitor
{
    PagedTileNames() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::PagedLOD& lod) override
    {
        for (unsigned i = 0; i < lod.getNumChildren() && i < lod.getNumFileNames(); ++i)
            if (!lod.getFileName(i).empty() && lod.getChild(i)->getName() != kStandInName)
                names.push_back(osgDB::getSimpleFileName(lod.getFileName(i)));
        traverse(lod);
    }
    std::vector<std::string> names;
};

class FaultyFinestTileTest : public DrawingTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    // Writes the set into the folder with the fault; returns its profile, empty on a failure.
    std::string WriteCache(const std::string& folder, Fault fault)
    {
        const CacheOf cache = GetParam().cache;
        testdata::OsgbTileSet set;
        std::string error;
        if (!testdata::WriteOsgbTileSet(PhotogrammetrySetOptions(folder + "/osgb", kCycleLongitude, kCycleLatitude),
                                        set, error)) {
            ADD_FAILURE() << error;
            return std::string();
        }
        const std::string finest = FirstQuadrantFinestFile(set);
        faultyTile = osgDB::getSimpleFileName(WithExtension(finest, cache));
        const std::string links = fault == Fault::LinkToItself      ? osgDB::getSimpleFileName(finest)
                                  : fault == Fault::LinkToItsParent ? osgDB::getSimpleFileName(set.rootFiles.front())
                                                                    : std::string();
        if (!links.empty() && !RelinkFinerFiles(finest, links, std::string(), error)) {
            ADD_FAILURE() << error;
            return std::string();
        }
        linked = osgDB::getSimpleFileName(WithExtension(links, cache));
        std::string profile = set.profilePath;
        if (cache == CacheOf::S3mb) {
            const QString target = QString::fromStdString(folder + "/s3mb");
            const QString root = QDir(QString::fromStdString(folder + "/osgb"))
                                     .relativeFilePath(QString::fromStdString(WithExtension(set.rootFiles.front(), cache)));
            profile = (target + "/tiles.scp").toStdString();
            if (!ConvertOsgbTilesToS3mb(set.files, QString::fromStdString(folder + "/osgb"), target, error) ||
                !WriteJsonModelProfile(QString::fromStdString(profile), kCycleLongitude, kCycleLatitude, 0.0, root,
                                       600.0)) {
                ADD_FAILURE() << "cannot write the S3MB cache: " << error;
                return std::string();
            }
        }
        const std::string tile = WithExtension(
            cache == CacheOf::Osgb ? finest : folder + "/s3mb" + finest.substr((folder + "/osgb").size()), cache);
        if (fault == Fault::NamedPipe || fault == Fault::Folder) {
            const bool replaced = QFile::remove(QString::fromStdString(tile)) &&
                                  (fault == Fault::NamedPipe ? mkfifo(tile.c_str(), 0644) == 0
                                                             : QDir().mkdir(QString::fromStdString(tile)));
            EXPECT_TRUE(replaced) << "cannot put a pipe or a folder in place of " << tile;
        }
        return profile;
    }

    void Add(const std::string& profile, const std::string& name)
    {
        layer = control.GetScene()->GetLayer3Ds()->Add_LocalLayer(profile, name, name);
        ASSERT_TRUE(layer->IsValid()) << profile;
    }

    void View(double range, double tilt)
    {
        control.GetScene()->GetFlyingOperator()->SetCamera(
            FirstQuadrantView(kCycleLongitude, kCycleLatitude, range, tilt));
    }

    // Draws the views, each until a frame asks for no tile that is not in yet, ending with the close
    // view over the faulty tile; returns the tiles then paged.
    std::vector<std::string> PageTheViews()
    {
        const struct
        {
            double range, tilt;
        } views[] = {{160.0, 0.0}, {40.0, 0.0}};
        for (const auto& view : views) {
            View(view.range, view.tilt);
            // The limit only ends a test that would otherwise page without end.
            int underWay = 0;
            DrawFramesUntil(control, [&](const QImage&) {
                LoadedFiles files;
                layer->GetNode()->accept(files);
                underWay = files.underWay;
                return underWay == 0;
            });
            EXPECT_EQ(underWay, 0) << "tiles still coming from " << view.range << " m";
        }
        PagedTileNames paged;
        layer->GetNode()->accept(paged);
        std::sort(paged.names.begin(), paged.names.end());
        return paged.names;
    }

    // Share of the middle of the view drawn in the colour of the level.
    double LevelShare(int level)
    {
        const unsigned colour = testdata::LevelColour(level);
        return Share(control.ReadPixels(), Middle(20), [&](const QColor& c) { return OfColour(c, colour); });
    }

    QTemporaryDir root;
    std::string faultyTile;   // the finest tile of the first quadrant, by name
    std::string linked;       // the tile it links to, by name, when it links back
    Layer3DPtr layer;
};

// Lines naming a file with a reason.
int LinesNaming(const std::string& file, const char* reason)
{
    int count = 0;
    for (const QString& line : NotReadLog::Lines())
        count += line.contains(QString::fromStdString("/" + file + " ")) && line.contains(reason);
    return count;
}

using CyclicLinkDrawingTest = FaultyFinestTileTest;

TEST_P(CyclicLinkDrawingTest, PagesTheTilesOfTheSetWithoutTheCycleAndNamesTheLinkOnce)
{
    const std::string plain = WriteCache((root.path() + "/plain").toStdString(), Fault::None);
    const std::string cyclic = WriteCache((root.path() + "/cyclic").toStdString(), GetParam().fault);
    ASSERT_FALSE(plain.empty() || cyclic.empty());
    Add(plain, "plain");
    const std::vector<std::string> pagedWithoutCycle = PageTheViews();
    ASSERT_TRUE(control.GetScene()->GetLayer3Ds()->RemoveAt(NameKey("plain")));

    NotReadLog log;
    Add(cyclic, "cyclic");
    const std::vector<std::string> paged = PageTheViews();

    ASSERT_NE(std::count(pagedWithoutCycle.begin(), pagedWithoutCycle.end(), faultyTile), 0);
    EXPECT_EQ(paged, pagedWithoutCycle);
    EXPECT_EQ(LinesNaming(linked, "it lies on the path from the root tile to the tile that names it"), 1)
        << NotReadLog::Lines().join('\n').toStdString();
    EXPECT_GT(LevelShare(1), 0.95) << "the tile holding the link is drawn";
}

const FaultCase kCycles[] = {
    {"OsgbTileLinkingToItself", CacheOf::Osgb, Fault::LinkToItself},
    {"OsgbTileLinkingToItsParent", CacheOf::Osgb, Fault::LinkToItsParent},
    {"S3mbTileLinkingToItself", CacheOf::S3mb, Fault::LinkToItself},
    {"S3mbTileLinkingToItsParent", CacheOf::S3mb, Fault::LinkToItsParent},
};

INSTANTIATE_TEST_SUITE_P(Links, CyclicLinkDrawingTest, ::testing::ValuesIn(kCycles), FaultCaseName);

using NoRegularFileDrawingTest = FaultyFinestTileTest;

TEST_P(NoRegularFileDrawingTest, IsATileNotReadAndTheLevelAboveStaysDrawn)
{
    const std::string profile = WriteCache((root.path() + "/set").toStdString(), GetParam().fault);
    ASSERT_FALSE(profile.empty());
    NotReadLog log;
    Add(profile, "pipes");
    View(40.0, 0.0);
    std::vector<const osg::Node*> given;
    // The limit only ends a test whose pager would hang.
    DrawFramesUntil(control, [&](const QImage&) {
        FileMerged merged(faultyTile);
        layer->GetNode()->accept(merged);
        given = merged.given;
        return merged.merged;
    });

    ASSERT_FALSE(given.empty()) << "the pager answered the link";
    for (const osg::Node* each : given)
        EXPECT_EQ(each->getName(), kStandInName);
    EXPECT_EQ(LinesNaming(faultyTile, "it is not a regular file"), 1) << NotReadLog::Lines().join('\n').toStdString();
    EXPECT_GT(LevelShare(0), 0.95) << "the level above is drawn";
}

const FaultCase kNoRegularFiles[] = {
    {"NamedPipeAsOsgbTile", CacheOf::Osgb, Fault::NamedPipe},
    {"NamedPipeAsS3mbTile", CacheOf::S3mb, Fault::NamedPipe},
    {"FolderAsOsgbTile", CacheOf::Osgb, Fault::Folder},
};

INSTANTIATE_TEST_SUITE_P(Files, NoRegularFileDrawingTest, ::testing::ValuesIn(kNoRegularFiles), FaultCaseName);

} // namespace
