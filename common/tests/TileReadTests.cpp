#include <common/LinkedFile.h>
#include <common/TileRead.h>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// A reader's message names the file at most once more: the road's message
// names it exactly once, in one form.
TEST(TileReadFailureTest, NamesTheFileOnceInOneForm)
{
    const std::string path = "/in/Data/Tile_1/Tile_1.osgb";
    const std::pair<std::string, std::string> cases[] = {
        {"cannot read /in/Data/Tile_1/Tile_1.osgb: the file is cut short",
         "cannot read /in/Data/Tile_1/Tile_1.osgb: the file is cut short"},
        {"/in/Data/Tile_1/Tile_1.osgb: a primitive set indexes past its vertices",
         "cannot read /in/Data/Tile_1/Tile_1.osgb: a primitive set indexes past its vertices"},
        {"not an OSGB file: /in/Data/Tile_1/Tile_1.osgb", "cannot read /in/Data/Tile_1/Tile_1.osgb: not an OSGB file"},
        {"out of memory", "cannot read /in/Data/Tile_1/Tile_1.osgb: out of memory"},
        // Another file's name is a reason like any other.
        {"/in/Data/Tile_1/Tile_1_L17_0.osgb: gone",
         "cannot read /in/Data/Tile_1/Tile_1.osgb: /in/Data/Tile_1/Tile_1_L17_0.osgb: gone"},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(TileReadFailure(path, message), expected) << message;
}

TEST(HandleTileCaughtTest, AnExceptionFailsTheTileWithItsReason)
{
    struct Case {
        const char* name;
        void (*handle)();
        const char* error;  // null: handled
    };
    const Case cases[] = {
        {"no exception", [] {}, nullptr},
        {"out of memory", [] { throw std::bad_alloc(); }, "cannot read t.osgb: out of memory"},
        {"a standard exception", [] { throw std::runtime_error("vector too long"); },
         "cannot read t.osgb: vector too long"},
        {"anything else", [] { throw 7; }, "cannot read t.osgb: an unknown error"},
    };
    for (const Case& c : cases) {
        std::string error;
        const bool handled = HandleTileCaught("t.osgb", c.handle, error);
        EXPECT_EQ(handled, c.error == nullptr) << c.name;
        EXPECT_EQ(error, c.error ? c.error : "") << c.name;
    }
}

TEST(HandleTileCaughtTest, TheSeamRunsBeforeTheTileAndCanFailIt)
{
    BeforeTileRead = [](const std::string& path) {
        if (path == "bad.osgb")
            throw std::bad_alloc();
    };
    int handled = 0;
    std::string error;
    EXPECT_TRUE(HandleTileCaught("good.osgb", [&] { ++handled; }, error));
    EXPECT_FALSE(HandleTileCaught("bad.osgb", [&] { ++handled; }, error));
    BeforeTileRead = nullptr;
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(error, "cannot read bad.osgb: out of memory");
}

// Links as sets made on file systems that ignore letter case write them.
TEST(FindLinkedFileTest, FollowsALinkToTheFileAsWritten)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path base = fs::path(temp.path().toStdString()) / "set";
    fs::create_directories(base / "Data/Tile_1/Children");
    for (const char* file : {"Data/Tile_1/Tile_1_L17_0.osgb", "Data/Tile_1/Children/Tile_1_L18_00.osgb",
                             "Data/Tile_1/twin.osgb", "Data/Tile_1/TWIN.osgb"})
        std::ofstream(base / file) << "tile";
    std::ofstream(fs::path(temp.path().toStdString()) / "outside.osgb") << "tile";
    ASSERT_EQ(mkfifo((base / "Data/Tile_1/pipe.osgb").c_str(), 0600), 0);

    const std::pair<const char*, const char*> cases[] = {
        {"Data/Tile_1/Tile_1_L17_0.osgb", "Data/Tile_1/Tile_1_L17_0.osgb"},
        {"Data/Tile_1/tile_1_l17_0.osgb", "Data/Tile_1/Tile_1_L17_0.osgb"},
        {"data/tile_1/children/TILE_1_L18_00.OSGB", "Data/Tile_1/Children/Tile_1_L18_00.osgb"},
        // An exact name wins; of two that differ only in case, the first in name order.
        {"Data/Tile_1/twin.osgb", "Data/Tile_1/twin.osgb"},
        {"Data/Tile_1/Twin.osgb", "Data/Tile_1/TWIN.osgb"},
        {"Data/Tile_1/Tile_1_L17_1.osgb", nullptr},
        // What stands there, for the reader to refuse by name.
        {"Data/Tile_1/pipe.osgb", "Data/Tile_1/pipe.osgb"},
        {"Data/Tile_1/children", nullptr},
        // Letter case is searched for below the base only.
        {"../OUTSIDE.osgb", nullptr},
    };
    for (const auto& [link, expected] : cases) {
        const fs::path found = FindLinkedFile(base, (base / link).lexically_normal());
        EXPECT_EQ(found, expected ? base / expected : fs::path()) << link;
    }
}

// A tile rewritten by osgconv names its finer tiles under the folder it was
// read from, which the set does not have: they are found beside the tile, as
// the library's reader finds them; a file that exists where it is named is
// taken there, even outside the set (the caller refuses it).
TEST(FindLinkedFileTest, FindsALinkUnderAGoneFolderBesideItsTile)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fs::path top(temp.path().toStdString());
    const fs::path base = top / "set", tileFolder = base / "Data/Tile_1";
    fs::create_directories(tileFolder);
    fs::create_directories(top / "elsewhere");
    for (const fs::path& file : {tileFolder / "Tile_1_L17_0.osgb", top / "elsewhere/Tile_1_L17_1.osgb",
                                 tileFolder / "Tile_1_L17_1.osgb"})
        std::ofstream(file) << "tile";

    const std::pair<fs::path, fs::path> cases[] = {
        {tileFolder / "Data/Tile_1/Tile_1_L17_0.osgb", tileFolder / "Tile_1_L17_0.osgb"},
        {"/gone/Data/Tile_1/tile_1_l17_0.osgb", tileFolder / "Tile_1_L17_0.osgb"},
        {top / "elsewhere/Tile_1_L17_1.osgb", top / "elsewhere/Tile_1_L17_1.osgb"},
        {"/gone/Data/Tile_1/Tile_1_L17_2.osgb", fs::path()},
    };
    for (const auto& [link, expected] : cases) {
        EXPECT_EQ(FindLinkedFile(base, link, tileFolder), expected) << link;
        // Without the linking tile's folder only the file as named is found.
        const bool asNamed = expected == link;
        EXPECT_EQ(FindLinkedFile(base, link), asNamed ? expected : fs::path()) << link;
    }
}

TEST(FindLinkedFileTest, KnowsALinkThatLostBytesOfItsName)
{
    const std::pair<const char*, bool> cases[] = {
        {"Tile_\xEF\xBF\xBD.osgb", true},
        {"Tile_\xE4\xB8\xAD.osgb", false},
        {"Tile_1.osgb", false},
    };
    for (const auto& [link, lost] : cases)
        EXPECT_EQ(LinkLostBytesOfItsName(link), lost) << link;
}

} // namespace
