// KxFile::ResolveInFolder against paths that try to leave the output folder.
#include <stream/KxFile.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

// out/ holds sub/ and two links: inner -> out/sub (harmless) and
// escape -> ../outside (a way out); outbox/ beside out/ shares its prefix.
class KxFileConfine : public ::testing::Test {
protected:
    // Checks that KxFile::ResolveInFolder folds a path against a folder, stores the result in its
    // out argument, and returns whether that result stays inside the folder, with links judged by
    // where they lead. Each test gets the layout SetUp builds in a fresh TempFolder. Path() is
    // joined directly with relative names, so it ends in '/'.
    void SetUp() override
    {
        namespace fs = std::filesystem;
        out = temp.Path() + "out/";
        fs::create_directories(out + "sub");
        fs::create_directories(temp.Path() + "outside");
        fs::create_directories(temp.Path() + "outbox");
        fs::create_directory_symlink(out + "sub", out + "inner");
        // A relative link target is read from the link's own folder, so escape leads to the
        // temporary folder's outside/.
        fs::create_directory_symlink("../outside", out + "escape");
    }

    TempFolder temp;
    std::string out;
};

TEST_F(KxFileConfine, ResolvesInputPathsAndTellsWhetherTheyStayInside)
{
    struct Case {
        std::string path;
        bool inside;
        std::string resolved;  // relative to the temporary folder
    };
    // Outside rows still list a resolved path, so the resolved text must be filled whatever the
    // answer. ".." resolves to the temporary folder itself. "../outbox/x.b3dm" must count as
    // outside even though its text starts with the folder's path minus the slash.
    const Case cases[] = {
        {"Data/Tile_1/Tile_1.b3dm", true, "out/Data/Tile_1/Tile_1.b3dm"},
        {"./tileset.json", true, "out/tileset.json"},
        {"a//b/./c.s3mb", true, "out/a/b/c.s3mb"},
        {"Data\\Tile_1\\t.b3dm", true, "out/Data/Tile_1/t.b3dm"},
        {"new/../kept.b3dm", true, "out/kept.b3dm"},
        {"sub/x/../../y.b3dm", true, "out/y.b3dm"},
        {"inner/t.b3dm", true, "out/inner/t.b3dm"},
        {"", true, "out/"},
        {".", true, "out/"},
        {"Tile_1/", true, "out/Tile_1/"},
        {"../evil.b3dm", false, "evil.b3dm"},
        {"sub\\..\\..\\evil.b3dm", false, "evil.b3dm"},
        {"Data/../../evil.b3dm", false, "evil.b3dm"},
        {"missing/../../evil.b3dm", false, "evil.b3dm"},
        {"..", false, ""},
        {"../outbox/x.b3dm", false, "outbox/x.b3dm"},
        {"escape/x.b3dm", false, "out/escape/x.b3dm"},
        {"escape/new/deeper.b3dm", false, "out/escape/new/deeper.b3dm"},
        {"inner/../../evil.b3dm", false, "evil.b3dm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        NerqUnicodeString resolved;
        EXPECT_EQ(KxFile::ResolveInFolder(out.c_str(), c.path.c_str(), resolved), c.inside);
        EXPECT_EQ(resolved.ToStd(), temp.Path() + c.resolved);
    }
}

TEST_F(KxFileConfine, AbsolutePathsStandForThemselves)
{
    NerqUnicodeString resolved;
    // An absolute path inside the folder counts as inside and is stored as given.
    EXPECT_TRUE(KxFile::ResolveInFolder(out.c_str(), (out + "sub/t.b3dm").c_str(), resolved));
    EXPECT_EQ(resolved.ToStd(), out + "sub/t.b3dm");
    EXPECT_FALSE(KxFile::ResolveInFolder(out.c_str(), "/etc/passwd", resolved));
    EXPECT_EQ(resolved.ToStd(), "/etc/passwd");
    // Backslash text is expected to be read as an absolute path too.
    EXPECT_FALSE(KxFile::ResolveInFolder(out.c_str(), "\\etc\\cron.d\\job", resolved));
}

// "link/.." means the parent of the link's target to the system, which is
// outside here although the text folds back to the folder itself.
TEST_F(KxFileConfine, DotDotAfterALinkIsJudgedWhereTheLinkLeads)
{
    NerqUnicodeString resolved;
    EXPECT_FALSE(KxFile::ResolveInFolder(out.c_str(), "escape/../x.b3dm", resolved));
}

TEST_F(KxFileConfine, FolderGivenThroughALinkStillConfines)
{
    // outlink points at out/, so confinement must still hold when the folder itself is reached
    // through a link.
    std::filesystem::create_directory_symlink(out, temp.Path() + "outlink");
    const std::string viaLink = temp.Path() + "outlink";
    NerqUnicodeString resolved;
    EXPECT_TRUE(KxFile::ResolveInFolder(viaLink.c_str(), "sub/a.b3dm", resolved));
    EXPECT_FALSE(KxFile::ResolveInFolder(viaLink.c_str(), "escape/a.b3dm", resolved));
    EXPECT_FALSE(KxFile::ResolveInFolder(viaLink.c_str(), "../outside/a.b3dm", resolved));
}

TEST_F(KxFileConfine, PathWithNulIsNeverInside)
{
    // The u16string keeps the NUL and the text after it, which a C string would cut off.
    std::u16string text = u"sub/a";
    text += u'\0';
    text += u"/../../../evil";
    NerqUnicodeString resolved;
    EXPECT_FALSE(KxFile::ResolveInFolder(out.c_str(), NerqUnicodeString(text), resolved));
}

} // namespace
