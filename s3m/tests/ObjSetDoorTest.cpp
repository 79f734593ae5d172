// What the Altizure OBJ road opens: only regular files inside the tile set's
// folder, by the path the system opens. Named pipes, and tiles, .mtl files
// and textures that a symbolic link or "../" takes out of the set, stand among
// good tiles; each fails by name, the rest is converted, the run is not called
// a success, and the system's record of opened files shows none of them read.
#include "ObjSetSupport.h"

#include <s3m/ObjToS3MB.h>

#include <testdata/AnsweredFifo.h>
#include <testdata/ContainerSummary.h>
#include <testdata/OpenedFiles.h>
#include <testdata/TempFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string TextOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Moves a file of the set to `target` and leaves a symbolic link to it in its place.
void LinkAway(const fs::path& file, const fs::path& target)
{
    fs::create_directories(target.parent_path());
    fs::rename(file, target);
    fs::create_symlink(target, file);
}

int LinesNaming(const std::vector<std::string>& lines, const std::string& a, const std::string& b)
{
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(a) != std::string::npos && line.find(b) != std::string::npos;
    }));
}

// Where a hostile file goes: the set's folder, the folder beside it outside
// the set, and the folder that holds both.
struct DoorFolders {
    fs::path set, outside, above;
};

struct DoorCase {
    const char* what;
    const char* tile;    // the finest tile it touches, by title
    const char* reason;  // the failure naming the tile; null: the tile is converted
    void (*make)(const DoorFolders& at, const std::string& tile, std::vector<std::unique_ptr<testdata::AnsweredFifo>>& pipes);
};

void Pipe(const fs::path& path, std::vector<std::unique_ptr<testdata::AnsweredFifo>>& pipes)
{
    pipes.push_back(std::make_unique<testdata::AnsweredFifo>(path.string()));
    ASSERT_TRUE(pipes.back()->Made()) << path;
}

const DoorCase kDoorCases[] = {
    {"a tile that is a named pipe", "tile_2_0_0_tex", "is no regular file",
     [](const DoorFolders& at, const std::string& tile, auto& pipes) { Pipe(at.set / (tile + ".obj"), pipes); }},
    {"a .mtl that is a named pipe", "tile_2_1_0_tex", ".mtl is no regular file",
     [](const DoorFolders& at, const std::string& tile, auto& pipes) { Pipe(at.set / (tile + ".mtl"), pipes); }},
    {"a texture that is a named pipe", "tile_2_0_1_tex", "_0.jpg is no regular file",
     [](const DoorFolders& at, const std::string& tile, auto& pipes) { Pipe(at.set / (tile + "_0.jpg"), pipes); }},
    {"a tile that links out of the set", "tile_2_1_1_tex", "the file leads outside the tile set's folder",
     [](const DoorFolders& at, const std::string& tile, auto&) {
         LinkAway(at.set / (tile + ".obj"), at.outside / (tile + ".obj"));
     }},
    {"a .mtl that links out of the set", "tile_2_2_0_tex", ".mtl\" lies outside the tile set's folder",
     [](const DoorFolders& at, const std::string& tile, auto&) {
         LinkAway(at.set / (tile + ".mtl"), at.outside / (tile + ".mtl"));
     }},
    {"a texture that links out of the set", "tile_2_3_0_tex", "_0.jpg\" lies outside the tile set's folder",
     [](const DoorFolders& at, const std::string& tile, auto&) {
         LinkAway(at.set / (tile + "_0.jpg"), at.outside / (tile + "_0.jpg"));
     }},
    {"a texture named above the set", "tile_2_2_1_tex", "\"../beside.jpg\" lies outside the tile set's folder",
     [](const DoorFolders& at, const std::string& tile, auto&) {
         fs::copy_file(at.set / (tile + "_0.jpg"), at.above / "beside.jpg", fs::copy_options::overwrite_existing);
         WriteText(at.set / (tile + ".mtl"), "newmtl material_0\nKd 1 1 1\nmap_Kd ../beside.jpg\n");
     }},
    {"a .mtl named above the set", "tile_2_3_1_tex", "\"../beside.mtl\" lies outside the tile set's folder",
     [](const DoorFolders& at, const std::string& tile, auto&) {
         const fs::path obj = at.set / (tile + ".obj");
         std::string text = TextOf(obj);
         const std::string mtllib = "mtllib " + tile + ".mtl";
         ASSERT_EQ(text.rfind(mtllib, 0), 0u);
         WriteText(at.above / "beside.mtl", TextOf(at.set / (tile + ".mtl")));
         WriteText(obj, "mtllib ../beside.mtl" + text.substr(mtllib.size()));
     }},
    {"a texture that links to a folder inside the set", "tile_2_0_2_tex", nullptr,
     [](const DoorFolders& at, const std::string& tile, auto&) {
         LinkAway(at.set / (tile + "_0.jpg"), at.set / "textures" / (tile + "_0.jpg"));
     }},
    {"a texture named through a folder and back", "tile_2_1_2_tex", nullptr,
     [](const DoorFolders& at, const std::string& tile, auto&) {
         fs::create_directories(at.set / "textures");
         WriteText(at.set / (tile + ".mtl"),
                   "newmtl material_0\nKd 1 1 1\nmap_Kd textures/../" + tile + "_0.jpg\n");
     }},
};

TEST(ObjSetDoor, OnlyRegularFilesInsideTheSetAreOpened)
{
    testdata::TempFolder temp;
    const DoorFolders at{fs::path(temp.path) / "in", fs::path(temp.path) / "outside", fs::path(temp.path)};
    objset::WriteSet(at.set.string(), 4);
    fs::create_directories(at.outside);

    std::vector<std::unique_ptr<testdata::AnsweredFifo>> pipes;
    for (const DoorCase& c : kDoorCases) {
        SCOPED_TRACE(c.what);
        c.make(at, c.tile, pipes);
    }
    testdata::OpenedFiles outside, above, inside;
    ASSERT_TRUE(outside.Watch(at.outside.string()));
    ASSERT_TRUE(above.Watch(at.above.string()));
    ASSERT_TRUE(inside.Watch(at.set.string()));

    const ConversionResult result = objset::Convert((at.set / "model.json").string(), temp.path + "/out");

    const auto hostile = std::count_if(std::begin(kDoorCases), std::end(kDoorCases),
                                       [](const DoorCase& c) { return c.reason != nullptr; });
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.filesFailed, int(hostile)) << ::testing::PrintToString(result.failures);
    EXPECT_EQ(result.filesWritten, 6) << "the root, the four parents and the profile";
    for (const DoorCase& c : kDoorCases) {
        SCOPED_TRACE(c.what);
        if (c.reason)
            EXPECT_EQ(LinesNaming(result.failures, (at.set / (std::string(c.tile) + ".obj")).string() + ":", c.reason), 1)
                << ::testing::PrintToString(result.failures);
        else
            EXPECT_EQ(LinesNaming(result.failures, c.tile, ""), 0) << ::testing::PrintToString(result.failures);
    }
    // Every other finest tile is converted into its parent.
    size_t finest = 0;
    std::string error;
    for (const char* parent : {"tile_1_0_0_tex", "tile_1_2_0_tex", "tile_1_0_2_tex", "tile_1_2_2_tex"}) {
        testdata::ContainerSummary summary;
        ASSERT_TRUE(testdata::ReadContainerSummary(temp.path + "/out/" + parent + ".s3mb", summary, error)) << error;
        ASSERT_EQ(summary.levels.size(), 1u);
        finest += summary.levels[0].patches.size();
    }
    EXPECT_EQ(finest, 16u - size_t(hostile));

    EXPECT_EQ(outside.Opened(), std::vector<std::string>());
    EXPECT_EQ(above.Opened(), std::vector<std::string>());
    for (const std::string& opened : inside.Opened())
        EXPECT_NE(fs::status(opened).type(), fs::file_type::fifo) << opened;
    for (const auto& pipe : pipes)
        EXPECT_FALSE(pipe->Opened());
}

// The door is where the set lies, not the text of its path: a set opened
// through a symbolic link to its folder (a data disk linked into a home
// folder, say) converts in full.
TEST(ObjSetDoor, ASetOpenedThroughALinkToItsFolderConvertsInFull)
{
    testdata::TempFolder temp;
    objset::WriteSet(temp.path + "/disk/set", 2);
    fs::create_directory_symlink(temp.path + "/disk/set", temp.path + "/linked");

    const ConversionResult result = objset::Convert(temp.path + "/linked/model.json", temp.path + "/out");
    EXPECT_TRUE(result.ok) << ::testing::PrintToString(result.failures);
    testdata::ContainerSummary summary;
    std::string error;
    ASSERT_TRUE(testdata::ReadContainerSummary(temp.path + "/out/tile_0_0_0_tex.s3mb", summary, error)) << error;
    ASSERT_EQ(summary.levels.size(), 1u);
    EXPECT_EQ(summary.levels[0].patches.size(), 4u);
    EXPECT_EQ(summary.textures.size(), 4u);
}

TEST(ObjSetDoor, AMetadataFileThatIsNoRegularFileIsRefusedUnopened)
{
    testdata::TempFolder temp;
    const std::string metadata = temp.path + "/model.json";
    const testdata::AnsweredFifo pipe(metadata);
    ASSERT_TRUE(pipe.Made());
    for (const std::string& path : {metadata, temp.path + "/"}) {
        SCOPED_TRACE(path);
        const ConversionResult result = objset::Convert(path, temp.path + "/out");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(LinesNaming(result.failures, path + ": ", "the metadata file is no regular file"), 1)
            << ::testing::PrintToString(result.failures);
        EXPECT_FALSE(fs::exists(temp.path + "/out"));
    }
    EXPECT_FALSE(pipe.Opened());
}

} // namespace
