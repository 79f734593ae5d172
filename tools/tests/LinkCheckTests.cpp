// The link check on small outputs, each holding one kind of fault a user would
// meet: a link to a file that is not there, a file nothing reaches, a name
// outside the output, a file that is not what its extension says.
#include <testdata/LinkCheck.h>
#include <testdata/TempFolder.h>

#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelPagedPatch.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

const std::string kB3dm = std::string("b3dm") + std::string(24, '\0');

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Tileset(const std::string& rootUri, const std::vector<std::string>& childUris)
{
    std::string children;
    for (const std::string& uri : childUris)
        children += std::string(children.empty() ? "" : ",") + R"({"content":{"uri":")" + uri + R"("}})";
    return R"({"asset":{"version":"1.0"},"root":{"content":{"uri":")" + rootUri + R"("},"children":[)" + children +
           "]}}";
}

struct TilesetCase
{
    const char* name;
    std::map<std::string, std::string> files; // relative name -> contents
    std::vector<std::string> unresolved, unreached, outside, broken;
    std::size_t reached;
};

TEST(LinkCheck, FollowsTilesetsAndReportsWhatAViewerWouldMiss)
{
    const std::vector<TilesetCase> cases = {
        {"nested tileset, percent-encoded name, a cycle back to the top",
         {{"tileset.json", Tileset("a.b3dm", {"sub/tileset.json"})},
          {"a.b3dm", kB3dm},
          {"sub/tileset.json", Tileset("b%20c.b3dm", {"../tileset.json"})},
          {"sub/b c.b3dm", kB3dm}},
         {}, {}, {}, {}, 4},
        {"a content that was never written",
         {{"tileset.json", Tileset("a.b3dm", {"gone.b3dm"})}, {"a.b3dm", kB3dm}},
         {"tileset.json -> gone.b3dm"}, {}, {}, {}, 2},
        {"tiles and nested tilesets that nothing reaches",
         {{"tileset.json", Tileset("a.b3dm", {})}, {"a.b3dm", kB3dm}, {"Data/b.b3dm", kB3dm},
          {"Data/more.json", Tileset("a.b3dm", {})}},
         {}, {"Data/b.b3dm", "Data/more.json"}, {}, {}, 2},
        {"names above the output folder, absolute and with a scheme",
         {{"tileset.json", Tileset("a.b3dm", {"../a.b3dm", "/etc/passwd", "https://example.com/a.b3dm"})},
          {"a.b3dm", kB3dm}},
         {}, {}, {"tileset.json -> ../a.b3dm", "tileset.json -> /etc/passwd", "tileset.json -> https://example.com/a.b3dm"}, {}, 2},
        {"a content that is not what its extension says",
         {{"tileset.json", Tileset("a.b3dm", {"p.pnts"})}, {"a.b3dm", "glTF"}, {"p.pnts", "pnts"}},
         {}, {}, {}, {"a.b3dm: does not start with \"b3dm\""}, 3},
    };
    for (const TilesetCase& c : cases) {
        SCOPED_TRACE(c.name);
        testdata::TempFolder temp;
        for (const auto& [name, text] : c.files)
            WriteText(fs::path(temp.path) / name, text);
        const testdata::LinkReport report = testdata::CheckLinks(temp.path, "tileset.json");
        EXPECT_EQ(report.unresolved, c.unresolved);
        EXPECT_EQ(report.unreached, c.unreached);
        EXPECT_EQ(report.outside, c.outside);
        EXPECT_EQ(report.broken, c.broken);
        EXPECT_EQ(report.reached.size(), c.reached);
        EXPECT_EQ(report.Clean(), c.unresolved.empty() && c.unreached.empty() && c.outside.empty() && c.broken.empty());
    }
}

// A container whose paged patch links to each of the given files.
void WriteContainer(const fs::path& path, const std::vector<std::string>& links)
{
    KxModelNode node;
    KxModelPagedPatch* patch = node.AddPagedLOD()->CreatePagedPatch(16.0f);
    patch->SetFileName(NerqUnicodeString(path.filename().string().c_str()));
    for (const std::string& file : links) {
        KxModelPagedPatch* link = node.CreatePatch();
        link->SetFileName(NerqUnicodeString(file.c_str()));
        patch->AddChild(link);
    }
    node.GetDataPatches(-1).clear();
    fs::create_directories(path.parent_path());
    KxExportParams params;
    params.SetFilePathName(NerqUnicodeString(path.string().c_str()));
    std::unique_ptr<KxFileParseModel, void (*)(KxFileParseModel*)> writer(KxFileParseManager::CreateFileParser(515, false),
                                                                         [](KxFileParseModel* p) { p->Release(); });
    ASSERT_TRUE(writer && writer->ExportModelNode(params, &node)) << path;
}

TEST(LinkCheck, FollowsPagedLinksFromEitherProfileForm)
{
    testdata::TempFolder temp;
    const fs::path out(temp.path);
    // The root's own patch names the root file itself: not a link, and the
    // OSGB name of a link is a file this output does not hold.
    WriteContainer(out / "Data/Tile_0/Tile_0.s3mb", {"Tile_0_L1.s3mb", "../Tile_1/Tile_1_L1.s3mb", "Tile_0_L1_1.osgb"});
    WriteContainer(out / "Data/Tile_0/Tile_0_L1.s3mb", {});
    WriteContainer(out / "Data/Tile_1/Tile_1_L1.s3mb", {"../../../escape.s3mb"});
    WriteContainer(out / "Data/Tile_2/Tile_2.s3mb", {});
    WriteText(out / "Data/Tile_0/Tile_0.scvd", "side file, not a tile");
    WriteText(out / "Data/Tile_0/damaged.s3mb", "not a container");
    WriteText(out / "TilesetS3M.scp",
              R"({"asset":"Dravelin","tiles":[{"url":"Data/Tile_0/Tile_0.s3mb"},{"url":"Data/Tile_0/damaged.s3mb"}]})");
    WriteText(out / "tilesetS3M.scp", R"(<?xml version="1.0"?><DravelinCache xmlns:qrl="x"><qrl:OSGFiles>)"
                                      R"(<qrl:Files><qrl:FileName>Data/Tile_0/Tile_0.s3mb</qrl:FileName></qrl:Files>)"
                                      R"(<qrl:FileName>Data/Tile_0/damaged.s3mb</qrl:FileName></qrl:OSGFiles></DravelinCache>)");

    for (const char* profile : {"TilesetS3M.scp", "tilesetS3M.scp"}) {
        SCOPED_TRACE(profile);
        const testdata::LinkReport report = testdata::CheckLinks(temp.path, profile);
        EXPECT_EQ(report.unresolved, std::vector<std::string>{"Data/Tile_0/Tile_0.s3mb -> Tile_0_L1_1.osgb"});
        EXPECT_EQ(report.unreached, std::vector<std::string>{"Data/Tile_2/Tile_2.s3mb"});
        EXPECT_EQ(report.outside, std::vector<std::string>{"Data/Tile_1/Tile_1_L1.s3mb -> ../../../escape.s3mb"});
        ASSERT_EQ(report.broken.size(), 1u);
        EXPECT_EQ(report.broken.front().rfind("Data/Tile_0/damaged.s3mb: ", 0), 0u) << report.broken.front();
        EXPECT_EQ(report.ReachedWithExtension(".S3MB"), 4u);
        EXPECT_FALSE(report.Describe().empty());
    }
}

TEST(LinkCheck, AMissingStartIsReported)
{
    testdata::TempFolder temp;
    WriteText(fs::path(temp.path) / "a.b3dm", kB3dm);
    const testdata::LinkReport report = testdata::CheckLinks(temp.path, "tileset.json");
    EXPECT_EQ(report.unresolved.size(), 1u);
    EXPECT_EQ(report.unreached, std::vector<std::string>{"a.b3dm"});
}

} // namespace
