// XML cache profiles whose entries come without a sphere here and there, as an
// OSGB profile and as an S3M description, through the whole 3D Tiles export:
// every folder is converted once, listed once in tileset.json under its own
// url, and its volume holds its own sphere (or, without one, its root tile)
// but none of the other folders' spheres.
#include <tiles3d/ExportDrivers.h>

#include "TestFolder.h"
#include "TestApplication.h"

#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelPagedPatch.h>
#include <s3m/S3MBTool.h>
#include <stream/KxFile.h>
#include <testdata/LinkCheck.h>
#include <testdata/OsgbTileSet.h>

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folder count of the generated set. It is also the length of every sphered array and of the url
// lists, which XmlProfile reads by index.
constexpr int kFolders = 3;

// A sphere as centre x, y, z and radius r, the order of a 3D Tiles boundingVolume sphere.
struct FolderVolume
{
    double x, y, z, r;
};

// Far from each other and from the tiles: folder k's sphere lies on axis k.
FolderVolume FarSphere(int folder)
{
    // Folder 0 gets (100000,0,0), folder 1 gets (0,100000,0) and folder 2 gets (0,0,100000), each
    // with radius 10. Two of them lie about 141421 apart, so a volume holding both would need a
    // radius above 70700.
    std::array<double, 3> centre{0, 0, 0};
    centre[folder] = 100000;
    return {centre[0], centre[1], centre[2], 10};
}

// outer holds inner when the centre distance plus inner's radius stays within outer's radius,
// allowing a relative 1e-9 and an absolute 1e-6. For example, outer (0,0,0,10) holds inner
// (3,0,0,7) exactly, since 3 + 7 = 10.
bool Holds(const FolderVolume& outer, const FolderVolume& inner)
{
    const double distance = std::hypot(inner.x - outer.x, inner.y - outer.y, inner.z - outer.z);
    return distance + inner.r <= outer.r * (1 + 1e-9) + 1e-6;
}

// Reads the four numbers of a tile's boundingVolume.sphere in order.
FolderVolume SphereOf(const rapidjson::Value& tile)
{
    const rapidjson::Value& s = tile["boundingVolume"]["sphere"];
    return {s[0].GetDouble(), s[1].GetDouble(), s[2].GetDouble(), s[3].GetDouble()};
}

std::string Number(double value)
{
    // std::to_string prints six decimals, so 100000 is written as 100000.000000.
    return std::to_string(value);
}

// An XML profile naming each url in order, with its far sphere where `sphered` says so.
std::string XmlProfile(const std::vector<std::string>& urls, const std::array<bool, kFolders>& sphered)
{
    // The position is the same in every case; only the Files entries change. urls must hold at
    // least kFolders entries.
    std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<qrl:SCP xmlns:qrl="http://www.example.com/qrl">
  <qrl:Position><qrl:X>116.3</qrl:X><qrl:Y>39.9</qrl:Y><qrl:Z>50</qrl:Z></qrl:Position>
  <qrl:OSGFiles>
)";
    for (int i = 0; i < kFolders; ++i) {
        text += "    <qrl:Files><qrl:FileName>" + urls[i] + "</qrl:FileName>";
        if (sphered[i]) {
            const FolderVolume s = FarSphere(i);
            text += "<qrl:BoundingSphere><qrl:CenterX>" + Number(s.x) + "</qrl:CenterX><qrl:CenterY>" +
                    Number(s.y) + "</qrl:CenterY><qrl:CenterZ>" + Number(s.z) + "</qrl:CenterZ><qrl:Radius>" +
                    Number(s.r) + "</qrl:Radius></qrl:BoundingSphere>";
        }
        text += "</qrl:Files>\n";
    }
    return text + "  </qrl:OSGFiles>\n</qrl:SCP>\n";
}

void RenameLink(KxModelPagedPatch* patch)
{
    // Only names ending in .s3mb, compared without case, get .s3m; any other name is left as it
    // is.
    const NerqUnicodeString name = patch->GetFileName();
    if (KxFile::GetExt(name).CompareNoCase(u".s3mb") == 0)
        patch->SetFileName(KxFile::ChangeExt(name, u".s3m"));
}

void RenameLinks(std::vector<KxModelPagedPatch*>& patches)
{
    // Patches and their direct children are renamed; deeper levels are not visited here.
    for (KxModelPagedPatch* patch : patches) {
        RenameLink(patch);
        for (KxModelPagedPatch* child : patch->GetChildren())
            RenameLink(child);
    }
}

// The S3MB file written again as an S3M file whose links name S3M files.
void WriteAsS3m(const fs::path& s3mb, const fs::path& s3m)
{
    // The parser objects are given back through Release, so both unique_ptrs use it in place of
    // delete.
    const auto release = [](KxFileParseModel* parser) { parser->Release(); };
    std::unique_ptr<KxFileParseModel, decltype(release)> reader(KxFileParseManager::CreateFileParser(515), release);
    KxModelImportParams in;
    in.SetFilePathName(NerqUnicodeString(s3mb.string().c_str()));
    // An ASSERT here returns from this helper only, and the suite setup goes on with the next
    // file.
    ASSERT_TRUE(reader->Open(in)) << s3mb;
    KxModelNode* node = reader->GetModelNode();
    // Links are renamed in the node before it is exported, so the written S3M files name S3M
    // files.
    RenameLinks(node->GetDataPatches(-1));
    for (KxModelPagedLOD* level : node->GetPagedLODs())
        RenameLinks(level->GetPatches());
    // The target mirrors the S3MB tree, whose folders may not exist yet under sS3m.
    fs::create_directories(s3m.parent_path());
    std::unique_ptr<KxFileParseModel, decltype(release)> writer(KxFileParseManager::CreateFileParser(511), release);
    KxExportParams out;
    out.SetFilePathName(NerqUnicodeString(s3m.string().c_str()));
    ASSERT_TRUE(writer->ExportModelNode(out, node)) << s3m;
}

class ProfileEntryPairing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once for all tests of the suite. It builds three folders of depth 1 with two
        // children per tile, then writes the same set as S3M under sS3m, keeping each relative
        // path and changing only the extension.
        EnsureTestApplication();
        sOsgb = new TestFolder;
        testdata::OsgbTileSetOptions options;
        options.folder = sOsgb->Path();
        options.folderCount = kFolders;
        options.depth = 1;
        options.childrenPerTile = 2;
        options.trianglesPerFile = 8;
        options.largeTile = false;
        std::string error;
        ASSERT_TRUE(testdata::WriteOsgbTileSet(options, sSet, error)) << error;

        // The same tiles as an S3M tile set: our own road writes S3MB, whose
        // files are written again as S3M files linking S3M files.
        TestFolder s3mb;
        S3MBTool tool;
        ASSERT_TRUE(tool.ConvertOSGBToS3MB(NerqUnicodeString(sSet.profilePath.c_str()), s3mb.Unicode()).ok);
        sS3m = new TestFolder;
        // Every .s3mb file at any depth is rewritten; other files of the S3MB output are not
        // carried over.
        for (const auto& entry : fs::recursive_directory_iterator(s3mb.Path()))
            if (entry.path().extension() == ".s3mb") {
                const fs::path target = fs::path(sS3m->Path()) / fs::relative(entry.path(), s3mb.Path());
                WriteAsS3m(entry.path(), fs::path(target).replace_extension(".s3m"));
            }
    }
    static void TearDownTestSuite()
    {
        delete sOsgb;
        delete sS3m;
        sOsgb = sS3m = nullptr;
    }
    // The url of each folder's root tile, relative to the profile, with this extension.
    static std::vector<std::string> RootUrls(const std::string& extension)
    {
        std::vector<std::string> urls;
        for (const std::string& root : sSet.rootFiles)
            urls.push_back(fs::relative(root, sOsgb->Path()).replace_extension(extension).generic_string());
        return urls;
    }

    // Shared by every test of the suite, set in SetUpTestSuite and freed in TearDownTestSuite.
    static TestFolder* sOsgb;
    static TestFolder* sS3m;
    static testdata::OsgbTileSet sSet;
};

TestFolder* ProfileEntryPairing::sOsgb = nullptr;
TestFolder* ProfileEntryPairing::sS3m = nullptr;
testdata::OsgbTileSet ProfileEntryPairing::sSet;

TEST_F(ProfileEntryPairing, FoldersWithoutSpheresKeepTheirOwnUrlAndVolume)
{
    struct Form
    {
        const char* name;
        const TestFolder* source;
        const char* extension;
        // convert takes the profile path and the output folder.
        ConversionResult (*convert)(NerqUnicodeString, NerqUnicodeString);
    };
    const Form forms[] = {{"OSGB profile", sOsgb, ".osgb", ConvertOSGBTo3DTiles},
                          {"S3M description", sS3m, ".s3m", ConvertS3MBTo3DTiles}};
    struct Case
    {
        const char* missing;
        std::array<bool, kFolders> sphered;
    };
    // A false in sphered[i] leaves folder i's entry without a BoundingSphere.
    const Case cases[] = {{"none", {true, true, true}},    {"first", {false, true, true}},
                          {"middle", {true, false, true}}, {"last", {true, true, false}},
                          {"all", {false, false, false}}};
    for (const Form& form : forms)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.name) + ", spheres missing: " + c.missing);
            const std::vector<std::string> urls = RootUrls(form.extension);
            // Each case overwrites pairing.scp in the source folder, so the relative urls resolve
            // against the tiles there.
            form.source->Write("pairing.scp", XmlProfile(urls, c.sphered));
            TestFolder out;
            const ConversionResult result = form.convert(form.source->Unicode("pairing.scp"), out.Unicode());
            EXPECT_TRUE(result.ok) << (result.failures.empty() ? "" : result.failures.front());
            EXPECT_EQ(result.filesFailed, 0);
            // Every link from tileset.json must resolve, and as many b3dm tiles must be reached as
            // the set has files.
            const testdata::LinkReport links = testdata::CheckLinks(out.Path(), "tileset.json");
            EXPECT_TRUE(links.Clean()) << links.Describe();
            EXPECT_EQ(links.ReachedWithExtension(".b3dm"), sSet.files.size());

            rapidjson::Document tileset;
            tileset.Parse(out.Read("tileset.json").c_str());
            ASSERT_FALSE(tileset.HasParseError());
            // Maps each url to its listed sphere. emplace returns false for a url already seen,
            // which marks a folder listed twice.
            std::map<std::string, FolderVolume> folders;
            for (const auto& child : tileset["root"]["children"].GetArray())
                EXPECT_TRUE(folders.emplace(child["content"]["url"].GetString(), SphereOf(child)).second)
                    << "listed twice: " << child["content"]["url"].GetString();
            EXPECT_EQ(folders.size(), urls.size());
            for (int i = 0; i < kFolders; ++i) {
                // The folder's JSON sits at its root url with .json in place of the extension, so
                // a/b.osgb gives a/b.json.
                const std::string url = fs::path(urls[i]).replace_extension(".json").generic_string();
                SCOPED_TRACE(url);
                const auto folder = folders.find(url);
                ASSERT_NE(folder, folders.end());
                rapidjson::Document folderJson;
                folderJson.Parse(out.Read(url).c_str());
                ASSERT_FALSE(folderJson.HasParseError());
                // The sphere listed for the folder must hold the root of its own JSON; this check
                // is what covers folders without a sphere of their own.
                EXPECT_TRUE(Holds(folder->second, SphereOf(folderJson["root"])));
                // Each sphere given in the profile must be held by its own folder's volume and by
                // no other. Folders without a sphere are skipped, as there is nothing of theirs to
                // look for.
                for (int j = 0; j < kFolders; ++j) {
                    if (!c.sphered[j])
                        continue;
                    EXPECT_EQ(Holds(folder->second, FarSphere(j)), i == j) << "sphere of folder " << j;
                }
            }
        }
}

} // namespace
