// The text operations of KxFile: names, extensions, joining and relating paths.
#include <stream/KxFile.h>

#include <gtest/gtest.h>

namespace {

// Table-driven checks of the KxFile path-text helpers, each result compared as UTF-8 through Utf8.
// They pin down the edge cases that callers rely on: trailing '/' and folder form, dots at either
// end of a name, backslashes as separators, and GetRelativePath giving every component a trailing
// '/'. Apart from rows that resolve against the current folder, nothing here reads the file
// system.
std::string Utf8(const NerqUnicodeString& text)
{
    return text.ToStd();
}

// Checks op(first, second) against the expected text of every row.
template <std::size_t N>
void ExpectRows(const char* const (&rows)[N][3],
                NerqUnicodeString (*op)(const NerqUnicodeString&, const NerqUnicodeString&))
{
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row[0]) + " | " + row[1]);
        EXPECT_EQ(Utf8(op(row[0], row[1])), row[2]);
    }
}

struct PartsCase {
    const char* path;
    const char* dir;
    const char* name;
    const char* title;
    const char* ext;
};

TEST(KxFilePath, SplitsPathsIntoFolderNameTitleAndExtension)
{
    // Rows are {path, dir, name, title, ext}. dir + name rebuilds the path with '/' in place of
    // '\\', and a dot in a folder name, as in "a.b/c", is no extension.
    const PartsCase cases[] = {
        {"Data/Tile_+000_+000/Tile_+000_+000.osgb", "Data/Tile_+000_+000/", "Tile_+000_+000.osgb", "Tile_+000_+000", ".osgb"},
        {"Data\\Tile_1\\Tile_1.OSGB", "Data/Tile_1/", "Tile_1.OSGB", "Tile_1", ".OSGB"},
        {"/d/Tileset.scp", "/d/", "Tileset.scp", "Tileset", ".scp"},
        {"tile.b3dm", "", "tile.b3dm", "tile", ".b3dm"},
        {"a/b.c.d", "a/", "b.c.d", "b.c", ".d"},
        {"a.b/c", "a.b/", "c", "c", ""},
        {"a/b/", "a/b/", "", "", ""},
        {"/", "/", "", "", ""},
        {"", "", "", "", ""},
        {"a/.hidden", "a/", ".hidden", ".hidden", ""},
        {"a/..", "a/", "..", "..", ""},
        {"a/name.", "a/", "name.", "name", "."},
        {"folder/中文.osgb", "folder/", "中文.osgb", "中文", ".osgb"},
    };
    for (const PartsCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Utf8(KxFile::GetDir(c.path)), c.dir);
        EXPECT_EQ(Utf8(KxFile::GetName(c.path)), c.name);
        EXPECT_EQ(Utf8(KxFile::GetTitle(c.path)), c.title);
        EXPECT_EQ(Utf8(KxFile::GetExt(c.path)), c.ext);
        NerqUnicodeString dir, title, ext;
        KxFile::SplitPath(c.path, &dir, &title, &ext);
        EXPECT_EQ(Utf8(dir), c.dir);
        EXPECT_EQ(Utf8(title), c.title);
        EXPECT_EQ(Utf8(ext), c.ext);
    }
}

TEST(KxFilePath, GetDirOfAFolderIsThatFolder)
{
    const NerqUnicodeString folder = KxFile::GetDir("/out/Data/Tile_1/x.osgb");
    // The returned folder ends in '/', so its name part is empty and GetDir returns it unchanged.
    EXPECT_EQ(KxFile::GetDir(folder), folder);
}

TEST(KxFilePath, ChangesExtensionsGivenWithOrWithoutDot)
{
    // A folder-form path such as "a/b/" comes back as it is, and ".hidden" gets an extension
    // appended instead of replaced.
    const char* const cases[][3] = {
        {"Data/Tile_1/Tile_1.osgb", "b3dm", "Data/Tile_1/Tile_1.b3dm"},
        {"Data/Tile_1/Tile_1.osgb", ".b3dm", "Data/Tile_1/Tile_1.b3dm"},
        {"Data\\Tile_1.osgb", "json", "Data/Tile_1.json"},
        {"tile_2_1_0_tex", ".obj", "tile_2_1_0_tex.obj"},
        {"a.b/c", "s3mb", "a.b/c.s3mb"},
        {"a/b.c.d", "e", "a/b.c.e"},
        {"a/b.osgb", "", "a/b"},
        {"a/.hidden", "txt", "a/.hidden.txt"},
        {"a/b/", "b3dm", "a/b/"},
    };
    ExpectRows(cases, &KxFile::ChangeExt);
}

TEST(KxFilePath, AbsolutePathsJoinFoldAndKeepFolderForm)
{
    // Doubled slashes and "." vanish, and ".." climbs but never above "/". An absolute path
    // ignores the folder. A path in folder form keeps its trailing '/' even when it looks like a
    // file name.
    const char* const cases[][3] = {
        {"/out", "./tileset.json", "/out/tileset.json"},
        {"/out/", "Data/Tile_1/Tile_1.json", "/out/Data/Tile_1/Tile_1.json"},
        {"/out", "./", "/out/"},
        {"/out", "", "/out/"},
        {"/out", ".", "/out/"},
        {"/out/a", "..", "/out/"},
        {"/out", "Data/Tile_1/", "/out/Data/Tile_1/"},
        {"/out", "Data/Tile_1/Tile_1.b3dm/", "/out/Data/Tile_1/Tile_1.b3dm/"},
        {"/out//x/", "a//./b/../c.osgb", "/out/x/a/c.osgb"},
        {"\\out\\x", "..\\y\\z.b3dm", "/out/y/z.b3dm"},
        {"/out", "/elsewhere/file", "/elsewhere/file"},
        {"/", "../../a", "/a"},
    };
    ExpectRows(cases, &KxFile::GetAbsolutePath);
}

TEST(KxFilePath, RelativeFolderIsResolvedAgainstTheCurrentFolder)
{
    const std::string absolute = Utf8(KxFile::GetAbsolutePath("rel", "x.txt"));
    ASSERT_FALSE(absolute.empty());
    EXPECT_EQ(absolute.front(), '/');
    // "/rel/x.txt" has 10 characters, so this compares the tail of a path built on the current
    // folder.
    EXPECT_EQ(absolute.substr(absolute.size() - 10), "/rel/x.txt");
}

TEST(KxFilePath, RelativePathsComeBackInFolderForm)
{
    // The "C:\\in" row is relative on this platform, so both sides resolve under the current
    // folder and the shared prefix cancels. A path equal to the folder gives the empty string.
    const char* const cases[][3] = {
        {"/in", "/in/Data/Tile_1/", "Data/Tile_1/"},
        {"/in/", "/in/Data/Tile_1", "Data/Tile_1/"},
        {"/in", "/in/Data/Tile_1/Tile_1_L20_0.b3dm", "Data/Tile_1/Tile_1_L20_0.b3dm/"},
        {"/in", "/in", ""},
        {"/in/", "/in/./", ""},
        {"/in/x", "/in/y/z", "../y/z/"},
        {"C:\\in", "C:\\in\\sub\\t.b3dm", "sub/t.b3dm/"},
        {"/in/a/b", "/in", "../../"},
    };
    ExpectRows(cases, &KxFile::GetRelativePath);
}

// The b3dm worker builds its output name from these helpers and cuts the
// last character off; the result must be the tile's name below the output.
TEST(KxFilePath, WorkerOutputNameKeepsItsLastCharacter)
{
    const NerqUnicodeString source = "/in/Data/Tile_1/Tile_1_L20_0.osgb";
    // relative is "Data/Tile_1/Tile_1_L20_0.b3dm/" and GetAbsolutePath keeps that folder form, so
    // dropping the last character must remove exactly the '/'.
    const NerqUnicodeString relative = KxFile::GetRelativePath("/in/", KxFile::ChangeExt(source, "b3dm"));
    const std::string joined = Utf8(KxFile::GetAbsolutePath("/out/", relative));
    EXPECT_EQ(joined.substr(0, joined.size() - 1), "/out/Data/Tile_1/Tile_1_L20_0.b3dm");
}

} // namespace
