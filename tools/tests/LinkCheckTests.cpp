// The link check on small outputs, each holding one kind of fault a user would
// meet: a link to a file that is not there, a file nothing reaches, a name
// outside the output, a file that is not what its extension says, a tileset
// or a tile file that breaks the rules of its format.
#include "ContentBytes.h"

#include <testdata/LinkCheck.h>
#include <testdata/TempFolder.h>

#include <fileparser/KxExchangeParams.h>
#include <fileparser/KxFileParser.h>
#include <model/KxModelNode.h>
#include <model/KxModelPagedLOD.h>
#include <model/KxModelPagedPatch.h>

#include <osg/Image>
#include <osgDB/ReaderWriter>
#include <osgDB/Registry>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace contentbytes;

const std::string kB3dm = B3dm();

// Writes the text as raw bytes, creating parent folders first so that names such as "sub/b c.b3dm"
// or "Data/b.b3dm" land in a fresh temp folder. The stream is a temporary, so the file is closed
// by the end of the statement.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // Binary mode keeps bytes such as the "\r\n" inside a container's header unchanged on
    // platforms that translate line ends.
    std::ofstream(path, std::ios::binary) << text;
}

// A sound 3D Tiles 1.0 tileset: every tile has its volume and error.
std::string Tileset(const std::string& rootUri, const std::vector<std::string>& childUris)
{
    // Children are joined with commas. Each child gets a unit sphere and geometric error 0, so
    // only the names vary between cases. For example, Tileset("a.b3dm", {"b.b3dm"}) gives a root
    // of radius 10 and error 1 whose content is a.b3dm, with one child b.b3dm.
    std::string children;
    for (const std::string& uri : childUris)
        children += std::string(children.empty() ? "" : ",") +
                    R"({"boundingVolume":{"sphere":[0,0,0,1]},"geometricError":0,"content":{"uri":")" + uri + R"("}})";
    // An empty rootUri leaves the root without content, which the "a tileset without any content"
    // case depends on. The comma belongs to the piece, so the JSON stays well formed either way.
    const std::string content = rootUri.empty() ? "" : R"("content":{"uri":")" + rootUri + R"("},)";
    // The fault cases edit this text with Replaced, so substrings such as "[0,0,0,1]",
    // "\"geometricError\":0" and the root's bounding volume must stay as written. Otherwise those
    // cases stop producing the fault they name.
    return R"({"asset":{"version":"1.0"},"geometricError":10,"root":{"boundingVolume":{"sphere":[0,0,0,10]},)"
           R"("geometricError":1,"refine":"REPLACE",)" +
           content + R"("children":[)" + children + "]}}";
}

// An image file of 2 by 2 pixels as OpenSceneGraph's plugin for `kind` ("png", "jpeg") writes it.
std::string ImageFile(const char* kind)
{
    // A 2 by 2 RGB image with every byte set to 200, encoded by whichever plugin the registry
    // holds for `kind`.
    osg::ref_ptr<osg::Image> image = new osg::Image;
    image->allocateImage(2, 2, 1, GL_RGB, GL_UNSIGNED_BYTE);
    std::fill(image->data(), image->data() + image->getTotalSizeInBytes(), 200);
    std::ostringstream bytes;
    osgDB::ReaderWriter* writer = osgDB::Registry::instance()->getReaderWriterForExtension(kind);
    // A missing plugin or a failed write records a test failure but still returns, possibly an
    // empty string. The case that uses the image then also fails on it.
    EXPECT_TRUE(writer && writer->writeImage(*image, bytes).success()) << kind;
    return bytes.str();
}

// Appends the bytes as they lie in memory, with no swapping, so multi-byte fields follow the
// host's byte order.
void Put(std::string& body, const void* value, std::size_t size)
{
    body.append(static_cast<const char*>(value), size);
}

// Appends the object representation of value, so the type at the call site fixes the width:
// Put(body, 16.0f) adds 4 bytes and Put(body, 1.0) adds 8.
template <class T> void Put(std::string& body, T value)
{
    Put(body, &value, sizeof value);
}

// Sixteen doubles of a 4 by 4 identity matrix. i % 5 == 0 holds for i = 0, 5, 10 and 15, exactly
// the diagonal whether the array is read by rows or by columns.
void PutIdentity(std::string& body)
{
    for (int i = 0; i < 16; ++i)
        Put(body, i % 5 == 0 ? 1.0 : 0.0);
}

// An uncompressed model container laid out as docs/s3mb-container.md says:
// one skeleton of the given positions and 16-bit triangle indices, drawn by
// the level's patch, whose one child patch has the given index and names no
// file.
std::string Container(const std::vector<float>& positions, const std::vector<std::uint16_t>& indices,
                      std::uint32_t child)
{
    // The body is built field by field in a fixed order. A wrong type at any Put changes that
    // field's width and shifts every field after it.
    std::string body;
    Put(body, std::uint32_t(0)); // textures
    Put(body, std::uint32_t(0)); // materials
    Put(body, std::uint32_t(1)); // skeletons
    Put(body, std::uint32_t(1));
    body += "s";
    Put(body, std::uint32_t(0)); // no material
    PutIdentity(body);
    Put(body, std::uint32_t(1));
    Put(body, std::uint16_t(3));
    // positions.size() counts floats, not vertices: 9 for the test triangle, followed by 4 bytes
    // per float.
    Put(body, std::uint32_t(positions.size()));
    Put(body, positions.data(), 4 * positions.size());
    Put(body, std::uint16_t(3));
    for (int empty = 0; empty < 3; ++empty) // normals, colours, second colours
        Put(body, std::uint32_t(0));
    for (int channel = 0; channel < 8; ++channel) {
        Put(body, std::uint16_t(2));
        Put(body, std::uint32_t(0));
    }
    Put(body, std::uint32_t(1)); // index packages
    // The third value is the index count, 3 for one triangle, followed by 2 bytes per 16-bit
    // index. An index of 3 against three vertices is what the "index past its vertices" case
    // relies on.
    for (std::uint32_t value : {0u, 4u, std::uint32_t(indices.size())})
        Put(body, value);
    Put(body, indices.data(), 2 * indices.size());
    Put(body, std::uint32_t(0)); // pass names
    Put(body, std::uint32_t(1)); // geodes
    PutIdentity(body);
    for (std::uint32_t value : {1u, 0u})
        Put(body, value);
    Put(body, std::uint32_t(2)); // patches: the level's, and its child
    for (int patch = 0; patch < 2; ++patch) {
        Put(body, std::uint32_t(0)); // file name
        Put(body, 16.0f);
        Put(body, std::uint8_t(0));
        for (double value : {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0})
            Put(body, value);
        // Patch 0 writes four values that end in child, the index of its child patch. With child 1
        // it points at patch 1, which is the sound case; 0 makes the patch its own child, and 7
        // lies past the two patches written here. Patch 1 writes two zeros.
        for (std::uint32_t value : patch == 0 ? std::vector<std::uint32_t>{1, 0, 1, child} : std::vector<std::uint32_t>{0, 0})
            Put(body, value);
    }
    Put(body, std::uint32_t(1)); // levels
    Put(body, std::uint32_t(0));
    for (double value : {0.0, 0.0, 0.0, 10.0})
        Put(body, value);
    for (std::uint32_t value : {1u, 0u, 0u}) // the level's patch 0, no own patches
        Put(body, value);
    // The header is the 8-byte magic, two 32-bit values, body.size() written twice and a checksum.
    // It is built only after the body is complete, because both the sizes and the checksum depend
    // on every byte of it.
    std::string file("\x89VS3M\r\n\x1a", 8);
    Put(file, std::uint32_t(1));
    Put(file, std::uint32_t(0));
    Put(file, std::uint64_t(body.size()));
    Put(file, std::uint64_t(body.size()));
    // zlib's crc32 seeded with 0 gives the CRC-32 of the body bytes alone; the header is not
    // covered.
    Put(file, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return file + body;
}

// "{out}" in a name, a text or an expected finding stands for the output folder.
std::string WithOutput(std::string text, const std::string& output)
{
    // Each search resumes after the inserted text, so an output path that itself contains "{out}"
    // is not rewritten again. For example, "{out}/b.b3dm" with output "/tmp/x" becomes
    // "/tmp/x/b.b3dm", and the next search starts at position 6.
    for (std::size_t at = text.find("{out}"); at != std::string::npos; at = text.find("{out}", at + output.size()))
        text.replace(at, 5, output);
    return text;
}

// Applies the same substitution to each text of an expected list. The list is taken by value, so
// the case table stays unchanged.
std::vector<std::string> WithOutput(std::vector<std::string> texts, const std::string& output)
{
    for (std::string& text : texts)
        text = WithOutput(text, output);
    return texts;
}

// The file part of each "file: reason" finding.
std::vector<std::string> BrokenFiles(const std::vector<std::string>& broken)
{
    std::vector<std::string> files;
    // A finding without ": " is kept whole, because find returns npos and substr then takes the
    // rest of the string.
    for (const std::string& finding : broken)
        files.push_back(finding.substr(0, finding.find(": ")));
    return files;
}

// One output folder to build, the file the check starts from, and the findings expected from it.
// Each list must match the report element for element and in order, except broken, which is
// compared as a sorted list of file names.
struct OutputCase
{
    const char* name;
    std::string start;
    std::map<std::string, std::string> files; // relative name -> contents
    std::vector<std::string> unresolved, unreached, outside, absolute, broken;
    // The number of files the check reaches from start, counting start itself.
    std::size_t reached;
};

// Every way of passing broken output off as sound makes the check fail, and a
// sound output passes.
TEST(LinkCheck, FollowsTilesetsAndReportsWhatAViewerWouldMiss)
{
    const std::string sound = Tileset("a.b3dm", {"b.b3dm"});
    // A model whose glTF JSON names the image t/a.png beside it. It is shared by the sound case
    // and by the two cases whose t/a.png is garbled or not an image at all.
    const std::string imageBesideModel = B3dm(Glb(TriangleJsonWith(R"("images":[{"uri":"t/a.png"}])"), TriangleBin()));
    // A quiet NaN placed in one position, to build a container whose geometry holds a value that
    // is not a number.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the sound case 8 files are reached: tileset.json, five contents and the two images named
    // by m.b3dm and n.b3dm. In the cycle case, sub/tileset.json links back to ../tileset.json;
    // that link gives a broken finding on sub/tileset.json, while the four files are still
    // reached. Absolute links are reported but not followed, so b.b3dm stays unreached even though
    // an absolute path names it.
    std::vector<OutputCase> cases = {
        {"a sound output: b3dm, pnts and glb contents, images beside models",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"p.pnts", "g.glb", "m.b3dm", "n.b3dm"})},
          {"a.b3dm", kB3dm},
          {"p.pnts", Pnts()},
          {"g.glb", TriangleGlb()},
          {"m.b3dm", B3dm(Glb(TriangleJsonWith(R"("images":[{"uri":"t/a.jpeg"}])"), TriangleBin()))},
          {"n.b3dm", imageBesideModel},
          {"t/a.jpeg", ImageFile("jpeg")},
          {"t/a.png", ImageFile("png")}},
         {}, {}, {}, {}, {}, 8},
        {"nested tileset, percent-encoded name",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"sub/tileset.json"})},
          {"a.b3dm", kB3dm},
          {"sub/tileset.json", Tileset("b%20c.b3dm", {})},
          {"sub/b c.b3dm", kB3dm}},
         {}, {}, {}, {}, {}, 4},
        {"a cycle of nested tilesets back to the top",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"sub/tileset.json"})},
          {"a.b3dm", kB3dm},
          {"sub/tileset.json", Tileset("b.b3dm", {"../tileset.json"})},
          {"sub/b.b3dm", kB3dm}},
         {}, {}, {}, {}, {"sub/tileset.json"}, 4},
        {"a tileset without an asset", "tileset.json",
         {{"tileset.json", Replaced(sound, R"("asset":{"version":"1.0"},)", "")}, {"a.b3dm", kB3dm}, {"b.b3dm", kB3dm}},
         {}, {}, {}, {}, {"tileset.json"}, 3},
        {"a root without a bounding volume", "tileset.json",
         {{"tileset.json", Replaced(sound, R"("boundingVolume":{"sphere":[0,0,0,10]},)", "")},
          {"a.b3dm", kB3dm},
          {"b.b3dm", kB3dm}},
         {}, {}, {}, {}, {"tileset.json"}, 3},
        {"a sphere of negative radius", "tileset.json",
         {{"tileset.json", Replaced(sound, "[0,0,0,1]", "[0,0,0,-1]")}, {"a.b3dm", kB3dm}, {"b.b3dm", kB3dm}},
         {}, {}, {}, {}, {"tileset.json"}, 3},
        {"a negative geometric error", "tileset.json",
         {{"tileset.json", Replaced(sound, R"("geometricError":0)", R"("geometricError":-1)")},
          {"a.b3dm", kB3dm},
          {"b.b3dm", kB3dm}},
         {}, {}, {}, {}, {"tileset.json"}, 3},
        {"an image beside a model that does not decode", "tileset.json",
         {{"tileset.json", Tileset("m.b3dm", {})},
          {"m.b3dm", imageBesideModel},
          {"t/a.png", Garbled(ImageFile("png"), 16)}},
         {}, {}, {}, {}, {"t/a.png"}, 3},
        {"an image beside a model that is no PNG or JPEG", "tileset.json",
         {{"tileset.json", Tileset("m.b3dm", {})}, {"m.b3dm", imageBesideModel}, {"t/a.png", "png file"}},
         {}, {}, {}, {}, {"t/a.png"}, 3},
        {"a content that was never written",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"gone.b3dm"})}, {"a.b3dm", kB3dm}},
         {"tileset.json -> gone.b3dm"}, {}, {}, {}, {}, 2},
        {"an image that was never written",
         "tileset.json",
         {{"tileset.json", Tileset("m.b3dm", {})},
          {"m.b3dm", B3dm(Glb(TriangleJsonWith(R"("images":[{"uri":"t/a.png"}])"), TriangleBin()))}},
         {"m.b3dm -> t/a.png"}, {}, {}, {}, {}, 2},
        {"tiles and nested tilesets that nothing reaches",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {})}, {"a.b3dm", kB3dm}, {"Data/b.b3dm", kB3dm},
          {"Data/more.json", Tileset("a.b3dm", {})}},
         {}, {"Data/b.b3dm", "Data/more.json"}, {}, {}, {}, 2},
        {"names above the output folder and with a scheme",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"../a.b3dm", "https://example.com/a.b3dm"})}, {"a.b3dm", kB3dm}},
         {}, {}, {"tileset.json -> ../a.b3dm", "tileset.json -> https://example.com/a.b3dm"}, {}, {}, 2},
        {"absolute paths, even into the output itself",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"{out}/b.b3dm", "/etc/passwd", "C:/data/c.b3dm", R"(\\\\server\\d.b3dm)"})},
          {"a.b3dm", kB3dm},
          {"b.b3dm", kB3dm}},
         {}, {"b.b3dm"}, {},
         {"tileset.json -> {out}/b.b3dm", "tileset.json -> /etc/passwd", "tileset.json -> C:/data/c.b3dm",
          "tileset.json -> \\\\server\\d.b3dm"},
         {}, 2},
        {"a content that is not what its extension says",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"p.pnts"})}, {"a.b3dm", TriangleGlb()}, {"p.pnts", Pnts()}},
         {}, {}, {}, {}, {"a.b3dm"}, 3},
        {"a b3dm, a pnts and a glb with a valid magic and a garbage body",
         "tileset.json",
         {{"tileset.json", Tileset("a.b3dm", {"p.pnts", "g.glb"})},
          {"a.b3dm", Garbled(kB3dm, 4)},
          {"p.pnts", Garbled(Pnts(), 4)},
          {"g.glb", Garbled(TriangleGlb(), 4)}},
         {}, {}, {}, {}, {"a.b3dm", "g.glb", "p.pnts"}, 4},
        {"an S3MB file with a valid magic and a garbage body", "tilesetS3M.scp",
         {{"tilesetS3M.scp", R"({"tiles":[{"url":"a.s3mb"}]})"},
          {"a.s3mb", Garbled(std::string("\x89VS3M\r\n\x1a", 8) + std::string(120, '\0'), 8)}},
         {}, {}, {}, {}, {"a.s3mb"}, 2},
        {"an empty JSON profile in an empty folder", "tilesetS3M.scp", {{"tilesetS3M.scp", R"({"tiles":[]})"}},
         {}, {}, {}, {}, {"tilesetS3M.scp"}, 1},
        {"an empty XML profile in an empty folder", "Tileset.scp",
         {{"Tileset.scp", R"(<?xml version="1.0"?><DravelinCache xmlns:qrl="x"><qrl:OSGFiles/></DravelinCache>)"}},
         {}, {}, {}, {}, {"Tileset.scp"}, 1},
        {"a tileset without any content", "tileset.json", {{"tileset.json", Tileset("", {})}},
         {}, {}, {}, {}, {"tileset.json"}, 1},
    };
    // Three vertices of one triangle as x, y, z floats, so indices 0 to 2 are valid and 3 is not.
    const std::vector<float> triangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // The container cases differ only in child index, indices or positions. Each becomes an output
    // case whose JSON profile names a.s3mb, and only the sound one expects no broken file.
    const struct
    {
        const char* name;
        std::string container;
        bool sound;
    } containers[] = {
        {"a sound S3MB file", Container(triangle, {0, 1, 2}, 1), true},
        {"an S3MB file whose child index lies past its patches", Container(triangle, {0, 1, 2}, 7), false},
        {"an S3MB file whose patch is its own child", Container(triangle, {0, 1, 2}, 0), false},
        {"an S3MB file with an index past its vertices", Container(triangle, {0, 1, 3}, 1), false},
        {"an S3MB file with a position that is not a number", Container({0, 0, 0, 1, nan, 0, 0, 1, 0}, {0, 1, 2}, 1),
         false},
    };
    // Each of these cases expects 2 reached files, the profile and a.s3mb, because the container's
    // patches name no file.
    for (const auto& c : containers)
        cases.push_back({c.name, "tilesetS3M.scp",
                         {{"tilesetS3M.scp", R"({"tiles":[{"url":"a.s3mb"}]})"}, {"a.s3mb", c.container}},
                         {}, {}, {}, {}, c.sound ? std::vector<std::string>{} : std::vector<std::string>{"a.s3mb"}, 2});
    // Each glb from the shared rule-breaking list is wrapped in a b3dm, so its finding must fall
    // on a.b3dm.
    for (const GltfRuleBroken& broken : GlbsBreakingGltfRules())
        cases.push_back({broken.name, "tileset.json", {{"tileset.json", Tileset("a.b3dm", {})}, {"a.b3dm", B3dm(broken.glb)}},
                         {}, {}, {}, {}, {"a.b3dm"}, 2});
    // Each case runs in its own temp folder, so the files of one case never reach another case's
    // check.
    for (const OutputCase& c : cases) {
        SCOPED_TRACE(c.name);
        testdata::TempFolder temp;
        // "{out}" in a file's text becomes the temp folder path before writing. This is how the
        // absolute-path case points a link into the output itself.
        for (const auto& [name, text] : c.files)
            WriteText(fs::path(temp.path) / name, WithOutput(text, temp.path));
        const testdata::LinkReport report = testdata::CheckLinks(temp.path, c.start);
        EXPECT_EQ(report.unresolved, c.unresolved);
        EXPECT_EQ(report.unreached, c.unreached);
        EXPECT_EQ(report.outside, c.outside);
        // Only the absolute list has "{out}" in its expectations, so only that list is rewritten
        // before comparing.
        EXPECT_EQ(report.absolute, WithOutput(c.absolute, temp.path));
        // Only the file part of each broken finding is compared, after sorting, so the reason text
        // and the order in which findings arrive do not matter.
        std::vector<std::string> broken = BrokenFiles(report.broken);
        std::sort(broken.begin(), broken.end());
        EXPECT_EQ(broken, c.broken) << report.Describe();
        EXPECT_EQ(report.reached.size(), c.reached);
        // Clean must be true exactly when all five expected lists are empty, and Describe must be
        // empty exactly when Clean is true. Together these stop a report from passing as clean
        // while still describing a fault.
        EXPECT_EQ(report.Clean(), c.unresolved.empty() && c.unreached.empty() && c.outside.empty() &&
                                      c.absolute.empty() && c.broken.empty());
        EXPECT_EQ(report.Clean(), report.Describe().empty()) << report.Describe();
    }
}

// A container whose paged patch links to each of the given files.
void WriteContainer(const fs::path& path, const std::vector<std::string>& links)
{
    // Builds one paged level whose patch names the container's own file. Each link becomes a
    // separate patch added to it as a child, so every name in links is written as a paged link.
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
    // The parser is released through its own Release on every return, including the early return
    // that ASSERT_TRUE makes when the export fails.
    std::unique_ptr<KxFileParseModel, void (*)(KxFileParseModel*)> writer(KxFileParseManager::CreateFileParser(515, false),
                                                                         [](KxFileParseModel* p) { p->Release(); });
    // ASSERT_TRUE inside a void helper ends only this function. The calling test goes on writing
    // and checking the remaining files.
    ASSERT_TRUE(writer && writer->ExportModelNode(params, &node)) << path;
}

// One output is checked through two profile forms, a JSON one and an XML one, each naming the root
// tile and a damaged container. Both must give the same findings.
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
    // A file with another extension beside the tiles. The expected unreached list shows that it is
    // not counted as an unreached tile.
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
        // Exactly one broken finding is allowed, and only its file part is fixed; the reason after
        // ": " may be anything.
        ASSERT_EQ(report.broken.size(), 1u);
        EXPECT_EQ(report.broken.front().rfind("Data/Tile_0/damaged.s3mb: ", 0), 0u) << report.broken.front();
        // Four containers are reached: Tile_0, Tile_0_L1, Tile_1_L1 and damaged.s3mb. The count is
        // asked here with an upper-case extension against lower-case file names, while the next
        // test asks with ".s3mb".
        EXPECT_EQ(report.ReachedWithExtension(".S3MB"), 4u);
        EXPECT_FALSE(report.Describe().empty());
    }
}

// A paged link back to the tile itself or to one above it would be paged
// without end; a tile that two tiles link to is no cycle.
TEST(LinkCheck, PagedLinksBackUpTheWayAreACycle)
{
    // Every case writes the same three containers, root, fine and finest, which differ only in
    // their links. The broken list holds one finding per link that leads back up the chain.
    struct Case
    {
        const char* name;
        std::vector<std::string> rootLinks, fineLinks, finestLinks;
        std::vector<std::string> broken;
    };
    // In the last case finest links both to fine and to root, so finest.s3mb is named twice. A
    // tile linked from two parents, as finest is in the second case, gives no finding.
    const Case cases[] = {
        {"a chain", {"fine.s3mb"}, {"finest.s3mb"}, {}, {}},
        {"a tile linked twice", {"fine.s3mb", "finest.s3mb"}, {"finest.s3mb"}, {}, {}},
        {"a tile linking to itself", {"fine.s3mb"}, {"finest.s3mb", "fine.s3mb"}, {}, {"fine.s3mb"}},
        {"a tile linking to its parent and the root", {"fine.s3mb"}, {"finest.s3mb"}, {"fine.s3mb", "root.s3mb"},
         {"finest.s3mb", "finest.s3mb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testdata::TempFolder temp;
        const fs::path out(temp.path);
        WriteContainer(out / "root.s3mb", c.rootLinks);
        WriteContainer(out / "fine.s3mb", c.fineLinks);
        WriteContainer(out / "finest.s3mb", c.finestLinks);
        WriteText(out / "TilesetS3M.scp", R"({"tiles":[{"url":"root.s3mb"}]})");
        const testdata::LinkReport report = testdata::CheckLinks(temp.path, "TilesetS3M.scp");
        EXPECT_EQ(BrokenFiles(report.broken), c.broken) << report.Describe();
        // Whatever the links, all three tiles are reached.
        EXPECT_EQ(report.ReachedWithExtension(".s3mb"), 3u);
    }
}

// Each source tile is reached in the output or named among the failures, by
// its path or by its path relative to the set, its bytes that are no UTF-8
// text shown as U+FFFD; any other is silently missing.
TEST(LinkCheck, SourceTilesAreReachedOrNamed)
{
    // Source tiles are written under set while the report is filled in by hand. Only the matching
    // of source names against reached names and failure messages is tested, with no output
    // checked.
    testdata::TempFolder temp;
    const fs::path set = fs::path(temp.path) / "set";
    const std::string notUtf8 = "Data/T/T_\xD6\xD0.osgb";
    // Six source tiles: one has an upper-case extension in a subfolder and one has bytes that are
    // not UTF-8. The .jpg beside them is not a tile and never appears as missing.
    for (const std::string& tile : {std::string("Data/T/T.osgb"), std::string("Data/T/T_L17_0.osgb"),
                                    std::string("Data/T/T_L17_1.osgb"), std::string("Data/T/Sub/T_L18_0.OSGB"),
                                    notUtf8, std::string("Data/U/U.osgb")})
        WriteText(set / tile, "tile");
    WriteText(set / "Data/T/T.jpg", "image");
    testdata::LinkReport report;
    // Data/T/T.osgb counts as reached through T.b3dm, its name with the output extension.
    // T_L17_1.osgb appears as missing in every case, so a reached name that still carries the
    // source extension does not count.
    report.reached = {"Data/T/T.b3dm", "Data/T/T_L17_1.osgb", "tileset.json"};

    struct Case
    {
        const char* name;
        std::vector<std::string> failures;
        std::vector<std::string> missing;
    };
    // A source tile's full path followed by a reason, the way a failure message would name it.
    const std::string named = (set / "Data/T/T_L17_0.osgb").string() + ": cannot read";
    // The second case names each tile in a different way: by full path, by relative path inside
    // the text, by relative path at the start, and with each of the two non-UTF-8 bytes shown as
    // "\xEF\xBF\xBD", the UTF-8 form of U+FFFD. The third case shows that a message holding the
    // raw bytes names nothing.
    const Case cases[] = {
        {"none named", {}, {"Data/T/Sub/T_L18_0.OSGB", "Data/T/T_L17_0.osgb", "Data/T/T_L17_1.osgb", notUtf8,
                            "Data/U/U.osgb"}},
        {"named by path, by relative path and as shown",
         {named, "no tile-folder JSON for Data/U/U.osgb", "Data/T/Sub/T_L18_0.OSGB: its link to x left out",
          "cannot read Data/T/T_\xEF\xBF\xBD\xEF\xBF\xBD.osgb"},
         {"Data/T/T_L17_1.osgb"}},
        {"the raw bytes are not how a message shows them", {(set / notUtf8).string()},
         {"Data/T/Sub/T_L18_0.OSGB", "Data/T/T_L17_0.osgb", "Data/T/T_L17_1.osgb", notUtf8, "Data/U/U.osgb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected missing lists are in sorted byte order and hold relative paths.
        EXPECT_EQ(testdata::SilentlyMissingTiles(set.string(), ".osgb", ".b3dm", report, c.failures), c.missing);
    }
}

// With no tileset.json written, the missing start gives one unresolved finding, and the b3dm
// beside it is unreached.
TEST(LinkCheck, AMissingStartIsReported)
{
    testdata::TempFolder temp;
    WriteText(fs::path(temp.path) / "a.b3dm", kB3dm);
    const testdata::LinkReport report = testdata::CheckLinks(temp.path, "tileset.json");
    EXPECT_EQ(report.unresolved.size(), 1u);
    EXPECT_EQ(report.unreached, std::vector<std::string>{"a.b3dm"});
}

} // namespace
