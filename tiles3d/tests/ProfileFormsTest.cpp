// One small projected OSGB set, and the same set as S3M tiles, described by
// XML cache profiles in the forms producers write: elements in another order,
// bare file names, names with blanks around them, and entries that give no
// folder. On OSGB to b3dm, OSGB to pnts, OSGB to S3MB and S3M to b3dm each
// form gives the tiles of the usual form at the usual place, or a failure
// that names what was not converted; never an ok conversion of less.
#include <tiles3d/ExportDrivers.h>

#include "TestFolder.h"

#include <s3m/S3MBTool.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <rapidjson/document.h>

#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Entries that give no folder: a root file that is not there (with the
// extension of the source's tiles), and one of another kind that is.
const char* const kMissingRoot = "Data/Missing/Missing";
// Setup writes an .osg copy of the first root here under both sources, so this entry names a file
// that exists but is of another kind.
const char* const kOtherKindRoot = "Data/Other/Other.osg";

// The children are copied into a vector first, so callers that move or remove children walk the
// list as it was.
std::vector<pugi::xml_node> Children(pugi::xml_node parent)
{
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child : parent.children())
        children.push_back(child);
    return children;
}

// Prepending each child in the original order reverses them: A, B, C becomes B, A, C after B, and
// C, B, A after C.
void ReverseChildren(pugi::xml_node parent)
{
    for (pugi::xml_node child : Children(parent))
        parent.prepend_move(child);
}

// Works depth first: element children are reversed inside before this level is. Text nodes are not
// entered but still change place.
void ReverseAll(pugi::xml_node parent)
{
    for (pugi::xml_node child : Children(parent))
        if (child.type() == pugi::node_element)
            ReverseAll(child);
    ReverseChildren(parent);
}

// Nothing changes when the element is absent, so a profile without it keeps its order.
void MoveFirst(pugi::xml_node root, const char* name)
{
    if (root.child(name))
        root.prepend_move(root.child(name));
}

// Returns the qrl:OSGFiles element under the profile's root element; pugixml gives an empty node
// when it is absent.
pugi::xml_node FileList(pugi::xml_document& profile)
{
    return profile.document_element().child("qrl:OSGFiles");
}

// Appends an entry with a file name and no sphere after the existing ones.
void AddEntry(pugi::xml_document& profile, const std::string& name)
{
    FileList(profile).append_child("qrl:Files").append_child("qrl:FileName").text().set(name.c_str());
}

struct Form
{
    const char* name;
    // Changes the usual profile of a set whose tiles have this extension.
    std::function<void(pugi::xml_document&, const std::string& tileExtension)> change;
    const char* named; // what a failure must name; null: the usual tiles at the usual place
};

// Built once. The test takes front() as the usual form that every other form is compared with, so
// the first entry must change nothing.
const std::vector<Form>& Forms()
{
    static const std::vector<Form> forms = {
        {"usual order", [](pugi::xml_document&, const std::string&) {}, nullptr},
        {"every element reversed", [](pugi::xml_document& p, const std::string&) { ReverseAll(p.document_element()); }, nullptr},
        {"position as Z, Y, X",
         [](pugi::xml_document& p, const std::string&) { ReverseChildren(p.document_element().child("qrl:Position")); }, nullptr},
        {"coordinate system first",
         [](pugi::xml_document& p, const std::string&) { MoveFirst(p.document_element(), "qrl:CoordinateReferenceSystem"); }, nullptr},
        {"file list first", [](pugi::xml_document& p, const std::string&) { MoveFirst(p.document_element(), "qrl:OSGFiles"); }, nullptr},
        {"bare file names",
         [](pugi::xml_document& p, const std::string&) {
             // Each Files entry is replaced in place by a bare FileName with the same text. It is
             // inserted before the entry, so the order stays.
             for (pugi::xml_node entry : Children(FileList(p))) {
                 FileList(p).insert_child_before("qrl:FileName", entry).text().set(entry.child_value("qrl:FileName"));
                 FileList(p).remove_child(entry);
             }
         },
         nullptr},
        {"names with blanks around them",
         [](pugi::xml_document& p, const std::string&) {
             // The name is read before being set again with a leading blank and a trailing newline
             // and two blanks.
             for (pugi::xml_node entry : FileList(p).children("qrl:Files")) {
                 const std::string name = entry.child_value("qrl:FileName");
                 entry.child("qrl:FileName").text().set((" " + name + "\n  ").c_str());
             }
         },
         nullptr},
        {"no folder at all", [](pugi::xml_document& p, const std::string&) { p.document_element().remove_child("qrl:OSGFiles"); },
         "names no tile"},
        {"a missing root",
         [](pugi::xml_document& p, const std::string& extension) { AddEntry(p, kMissingRoot + extension); },
         kMissingRoot},
        {"a root of another kind", [](pugi::xml_document& p, const std::string&) { AddEntry(p, kOtherKindRoot); }, kOtherKindRoot},
    };
    return forms;
}

// The numbers that place the output on the globe.
using Place = std::vector<double>;

// Reads root.transform of the written tileset.json, which a 3D Tiles tileset holds as 16 numbers.
// A parse failure or a missing member gives an empty Place, which the test rejects for the usual
// form.
Place TilesetTransform(const std::string& tilesetPath)
{
    std::ifstream in(tilesetPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document tileset;
    tileset.Parse(text.c_str());
    Place place;
    if (tileset.HasParseError() || !tileset.IsObject() || !tileset.HasMember("root") ||
        !tileset["root"].HasMember("transform"))
        return place;
    for (const rapidjson::Value& number : tileset["root"]["transform"].GetArray())
        place.push_back(number.GetDouble());
    return place;
}

// The written profile is read as JSON for position.x, y and z. An empty Place comes back when the
// text does not parse or has no position.
Place ProfilePosition(const std::string& profilePath)
{
    std::ifstream in(profilePath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document profile;
    profile.Parse(text.c_str());
    if (profile.HasParseError() || !profile.IsObject() || !profile.HasMember("position"))
        return {};
    const rapidjson::Value& p = profile["position"];
    return {p["x"].GetDouble(), p["y"].GetDouble(), p["z"].GetDouble()};
}

// Wraps the member call so the S3MB road fits Road's plain function pointer.
ConversionResult ToS3mb(NerqUnicodeString profile, NerqUnicodeString output)
{
    S3MBTool tool;
    return tool.ConvertOSGBToS3MB(profile, output);
}

// place reads the profile the road wrote, not the source profile.
struct Road
{
    const char* name;
    bool fromS3m; // the source is the S3M set and its XML description
    ConversionResult (*convert)(NerqUnicodeString, NerqUnicodeString);
    const char* tileExtension;
    Place (*place)(const std::string& written);
};

const Road kRoads[] = {
    {"OSGB to b3dm", false, ConvertOSGBTo3DTiles, ".b3dm", TilesetTransform},
    {"OSGB to pnts", false, ConvertOSGBToPnts, ".pnts", TilesetTransform},
    {"OSGB to S3MB", false, ToS3mb, ".s3mb", ProfilePosition},
    {"S3M to b3dm", true, ConvertS3MBTo3DTiles, ".b3dm", TilesetTransform},
};

// What a conversion gave: its result, the tiles reached from what it wrote,
// and its place.
struct Outcome
{
    // links, tiles and place stay empty when the conversion writes no profile.
    ConversionResult result;
    testdata::LinkReport links;
    std::set<std::string> tiles;
    Place place;
};

class ProfileForms : public ::testing::Test
{
protected:
    // Two folders in EPSG:4547 at (441000, 2530000, 20). The first root is also written as an .osg
    // file at kOtherKindRoot. The S3M set is made by converting the OSGB set to b3dm and then that
    // tileset to S3M. The .osg file is copied into the S3M folder too, so both sources hold the
    // same file of another kind.
    static void SetUpTestSuite()
    {
        sOsgb = new TestFolder;
        testdata::OsgbTileSetOptions options;
        options.folder = sOsgb->Path();
        options.folderCount = 2;
        options.depth = 1;
        options.childrenPerTile = 1;
        options.trianglesPerFile = 8;
        options.largeTile = false;
        options.coordinateSystem = "EPSG:4547";
        options.position[0] = 441000.0;
        options.position[1] = 2530000.0;
        options.position[2] = 20.0;
        testdata::OsgbTileSet set;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, set, error)) << error;
        const osg::ref_ptr<osg::Node> root = osgDB::readNodeFile(set.rootFiles.front());
        ASSERT_TRUE(root);
        fs::create_directories(fs::path(sOsgb->Path(kOtherKindRoot)).parent_path());
        ASSERT_TRUE(osgDB::writeNodeFile(*root, sOsgb->Path(kOtherKindRoot)));

        // The same tiles as an S3M set with its XML description, by the
        // program's own roads.
        TestFolder b3dm;
        // The b3dm folder is local to setup; only the S3M output and its profile path are kept.
        ASSERT_TRUE(ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()), b3dm.Unicode()).ok);
        sS3m = new TestFolder;
        S3MBTool tool;
        const ConversionResult s3m = tool.ConvertTilesetToS3M(b3dm.Unicode("tileset.json"), sS3m->Unicode(),
                                                              NerqPoint3D(113.4, 22.9, 20.0), false, true);
        ASSERT_TRUE(s3m.ok) << (s3m.failures.empty() ? "" : s3m.failures.front());
        fs::create_directories(fs::path(sS3m->Path(kOtherKindRoot)).parent_path());
        fs::copy_file(sOsgb->Path(kOtherKindRoot), sS3m->Path(kOtherKindRoot));
        sOsgbProfile = set.profilePath;
        sS3mProfile = s3m.profilePath;
    }
    static void TearDownTestSuite()
    {
        delete sOsgb;
        delete sS3m;
        sOsgb = sS3m = nullptr;
    }

    // The road's source profile in the given form, converted.
    static Outcome Convert(const Road& road, const Form& form)
    {
        // Loads the road's source profile, changes it and saves it as form.scp in the source
        // folder, so its relative names resolve against the source tiles; each call overwrites it.
        // The extension passed is that of the source's roots, which the missing-root form uses.
        const TestFolder& source = road.fromS3m ? *sS3m : *sOsgb;
        pugi::xml_document profile;
        EXPECT_TRUE(profile.load_file((road.fromS3m ? sS3mProfile : sOsgbProfile).c_str()));
        form.change(profile, road.fromS3m ? ".s3m" : ".osgb");
        EXPECT_TRUE(profile.save_file(source.Path("form.scp").c_str()));
        TestFolder out;
        Outcome outcome;
        outcome.result = road.convert(source.Unicode("form.scp"), out.Unicode());
        // A conversion that wrote no profile leaves links, tiles and place empty.
        if (outcome.result.profilePath.empty())
            return outcome;
        outcome.links = testdata::CheckLinks(out.Path(), outcome.result.profilePath);
        // Only reached files with the road's tile extension count as tiles, so JSON and profile
        // files are not compared.
        for (const std::string& file : outcome.links.reached)
            if (fs::path(file).extension() == road.tileExtension)
                outcome.tiles.insert(file);
        outcome.place = road.place(outcome.result.profilePath);
        return outcome;
    }

    static TestFolder* sOsgb;
    static TestFolder* sS3m;
    static std::string sOsgbProfile;
    static std::string sS3mProfile;
};

TestFolder* ProfileForms::sOsgb = nullptr;
TestFolder* ProfileForms::sS3m = nullptr;
std::string ProfileForms::sOsgbProfile;
std::string ProfileForms::sS3mProfile;

std::string FirstFailure(const ConversionResult& result)
{
    // The text (none) appears in the message when no failure was reported.
    return result.failures.empty() ? std::string("(none)") : result.failures.front();
}

TEST_F(ProfileForms, EveryFormGivesTheUsualTilesAtTheUsualPlaceOrNamesWhatItLeftOut)
{
    for (const Road& road : kRoads) {
        // For each road the usual form is converted first as the baseline. It must be ok, fully
        // linked, and have tiles and a place.
        const Outcome usual = Convert(road, Forms().front());
        ASSERT_TRUE(usual.result.ok) << road.name << ": " << FirstFailure(usual.result);
        ASSERT_TRUE(usual.links.Clean()) << road.name << ": " << usual.links.Describe();
        ASSERT_FALSE(usual.tiles.empty()) << road.name;
        ASSERT_FALSE(usual.place.empty()) << road.name;
        for (const Form& form : Forms()) {
            SCOPED_TRACE(std::string(road.name) + ", " + form.name);
            const Outcome outcome = Convert(road, form);
            // Forms that name something must fail, and some failure line must contain the name.
            // For the missing root the name is its path without extension, which the full name
            // contains.
            if (form.named) {
                EXPECT_FALSE(outcome.result.ok);
                const bool named = std::any_of(outcome.result.failures.begin(), outcome.result.failures.end(),
                                               [&](const std::string& line) {
                                                   return line.find(form.named) != std::string::npos;
                                               });
                EXPECT_TRUE(named) << "first failure: " << FirstFailure(outcome.result);
                // What was written links only what is there, and holds the rest of the set.
                if (!outcome.result.profilePath.empty()) {
                    EXPECT_TRUE(outcome.links.Clean()) << outcome.links.Describe();
                    EXPECT_EQ(outcome.tiles, usual.tiles);
                }
                continue;
            }
            EXPECT_TRUE(outcome.result.ok) << FirstFailure(outcome.result);
            EXPECT_TRUE(outcome.links.Clean()) << outcome.links.Describe();
            EXPECT_EQ(outcome.tiles, usual.tiles);
            ASSERT_EQ(outcome.place.size(), usual.place.size());
            // The tolerance is 1e-6 of the value but never below 1e-6: 2530000 allows 2.53, and
            // 0.5 allows 1e-6.
            for (size_t i = 0; i < usual.place.size(); ++i)
                EXPECT_NEAR(outcome.place[i], usual.place[i], 1e-6 * std::max(1.0, std::abs(usual.place[i])))
                    << "number " << i;
        }
    }
}

} // namespace
