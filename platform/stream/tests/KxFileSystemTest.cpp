// KxFile on a real file system: folders, listing, copying, deleting.
#include <stream/KxFile.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

namespace {

// Exercises the KxFile calls that touch the disk, each test inside a fresh TempFolder whose Path()
// ends in '/' and is joined with plain names. WriteFile, ReadFile and Names set up and inspect
// files through the standard library, so the checks do not read back through KxFile. Tests cover
// folder creation, including concurrent creation, listing with wildcards and type flags, copying,
// deleting, the regular-file queries on pipes and links, and the TMPDIR lookup.
void WriteFile(const std::string& path, const std::string& content)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // any check reads the file.
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const NerqArray<NerqUnicodeString>& list)
{
    std::vector<std::string> names;
    for (std::uint64_t i = 0; i < list.GetSize(); ++i)
        names.push_back(list[i].ToStd());
    return names;
}

TEST(KxFileSystem, MkDirExCreatesParentsAndAcceptsExistingFolders)
{
    TempFolder temp;
    const std::string deep = temp.Path() + "a/b/c/";
    EXPECT_TRUE(KxFile::MkDirEx(deep.c_str()));
    EXPECT_TRUE(KxFile::IsExist(deep.c_str()));
    EXPECT_TRUE(KxFile::MkDirEx(deep.c_str()));
    // Backslashes count as separators, and the already existing a/b/ is passed through without
    // error.
    EXPECT_TRUE(KxFile::MkDirEx((temp.Path() + "a\\b\\d").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() + "a/b/d"));
}

TEST(KxFileSystem, MkDirExFailsWhereAFileStands)
{
    TempFolder temp;
    WriteFile(temp.Path() + "file", "x");
    EXPECT_FALSE(KxFile::MkDirEx((temp.Path() + "file").c_str()));
    // A file in the middle of the path makes mkdir fail with an error other than EEXIST.
    EXPECT_FALSE(KxFile::MkDirEx((temp.Path() + "file/sub/").c_str()));
}

// Eight workers create the same output folders at once; every one of them
// must see success.
TEST(KxFileSystem, MkDirExToleratesConcurrentCreation)
{
    TempFolder temp;
    for (int round = 0; round < 20; ++round) {
        // Each round uses fresh folders, so all eight threads race on creating every level.
        const std::string folder = temp.Path() + "r" + std::to_string(round) + "/Data/Tile_1/deep/";
        std::vector<std::thread> threads;
        // vector<char> is used because vector<bool> packs elements into shared words, and threads
        // writing neighbouring results would then race.
        std::vector<char> results(8, 0);
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&, i] { results[i] = KxFile::MkDirEx(folder.c_str()); });
        for (std::thread& thread : threads)
            thread.join();
        for (char ok : results)
            EXPECT_TRUE(ok);
    }
}

TEST(KxFileSystem, ListFilesIsSortedFilteredAndWithoutDotEntries)
{
    TempFolder temp;
    for (const char* name : {"b.osgb", "A.OSGB", "a.osgb", "c.osg", "Tile_10.osgb", "Tile_2.osgb"})
        WriteFile(temp.Path() + name, "x");
    std::filesystem::create_directory(temp.Path() + "sub.osgb");
    std::filesystem::create_directory(temp.Path() + "Data");

    const NerqUnicodeString folder = temp.Path().c_str();
    // Sorting is by code unit, so upper-case names come first and "Tile_10" precedes "Tile_2";
    // folders are listed by default.
    EXPECT_EQ(Names(KxFile::ListFiles(folder)),
              (std::vector<std::string>{"A.OSGB", "Data", "Tile_10.osgb", "Tile_2.osgb", "a.osgb", "b.osgb", "c.osg",
                                        "sub.osgb"}));
    // "*.osgb" matches "A.OSGB" through ASCII case folding, and ListFilesOnly drops the folder
    // "sub.osgb".
    EXPECT_EQ(Names(KxFile::ListFiles(folder, "*.osgb", KxFile::ListFilesOnly)),
              (std::vector<std::string>{"A.OSGB", "Tile_10.osgb", "Tile_2.osgb", "a.osgb", "b.osgb"}));
    EXPECT_EQ(Names(KxFile::ListFiles(folder, "*", KxFile::ListFoldersOnly)),
              (std::vector<std::string>{"Data", "sub.osgb"}));
    // '?' stands for exactly one character, and the trailing '*' may match nothing, which keeps
    // "c.osg".
    EXPECT_EQ(Names(KxFile::ListFiles(folder, "?.osg*", KxFile::ListAll)),
              (std::vector<std::string>{"A.OSGB", "a.osgb", "b.osgb", "c.osg"}));
    EXPECT_EQ(Names(KxFile::ListFiles(folder, "Tile_*0.osgb")), (std::vector<std::string>{"Tile_10.osgb"}));
    EXPECT_EQ(Names(KxFile::ListFiles((temp.Path() + "missing").c_str())), std::vector<std::string>{});
}

TEST(KxFileSystem, CopyHonoursFailIfExists)
{
    TempFolder temp;
    const std::string from = temp.Path() + "a.scvd", to = temp.Path() + "b.scvd";
    WriteFile(from, "first");
    EXPECT_TRUE(KxFile::Copy(from.c_str(), to.c_str(), false));
    EXPECT_EQ(ReadFile(to), "first");

    WriteFile(from, "second");
    // The existing target keeps its old content when failIfExists refuses the copy.
    EXPECT_FALSE(KxFile::Copy(from.c_str(), to.c_str(), true));
    EXPECT_EQ(ReadFile(to), "first");
    EXPECT_TRUE(KxFile::Copy(from.c_str(), to.c_str(), false));
    EXPECT_EQ(ReadFile(to), "second");

    EXPECT_FALSE(KxFile::Copy((temp.Path() + "missing").c_str(), to.c_str(), false));
}

TEST(KxFileSystem, DeleteRemovesFilesAndReportsMissingOnes)
{
    TempFolder temp;
    const std::string file = temp.Path() + "info.xml";
    WriteFile(file, "x");
    EXPECT_TRUE(KxFile::IsExist(file.c_str()));
    EXPECT_TRUE(KxFile::Delete(file.c_str()));
    EXPECT_FALSE(KxFile::IsExist(file.c_str()));
    EXPECT_FALSE(KxFile::Delete(file.c_str()));
}

TEST(KxFileSystem, OnlyRegularFilesAreRegularFiles)
{
    TempFolder temp;
    const std::string file = temp.Path() + "tile.osgb";
    WriteFile(file, "x");
    const std::string pipe = temp.Path() + "pipe.osgb";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string linkToFile = temp.Path() + "link.osgb";
    const std::string linkToPipe = temp.Path() + "link-to-pipe.osgb";
    ASSERT_EQ(symlink(file.c_str(), linkToFile.c_str()), 0);
    ASSERT_EQ(symlink(pipe.c_str(), linkToPipe.c_str()), 0);

    EXPECT_TRUE(KxFile::IsRegularFile(file.c_str()));
    // stat follows links, so a link is judged by its target: regular for the file, not regular for
    // the pipe.
    EXPECT_TRUE(KxFile::IsRegularFile(linkToFile.c_str()));
    EXPECT_FALSE(KxFile::IsRegularFile(pipe.c_str()));
    EXPECT_FALSE(KxFile::IsRegularFile(linkToPipe.c_str()));
    EXPECT_FALSE(KxFile::IsRegularFile(temp.Path().c_str()));
    // /dev/null is a character device, not a regular file.
    EXPECT_FALSE(KxFile::IsRegularFile(u"/dev/null"));
    EXPECT_FALSE(KxFile::IsRegularFile((temp.Path() + "missing.osgb").c_str()));

    for (const std::string& other : {pipe, linkToPipe, temp.Path()})
        EXPECT_TRUE(KxFile::IsNoRegularFile(other.c_str())) << other;
    EXPECT_TRUE(KxFile::IsNoRegularFile(u"/dev/null"));
    // A missing path is false for both queries, so the two are not complements.
    for (const std::string& plain : {file, linkToFile, temp.Path() + "missing.osgb"})
        EXPECT_FALSE(KxFile::IsNoRegularFile(plain.c_str())) << plain;
}

TEST(KxFileSystem, TemporaryPathIsAFolderAndFollowsTmpdir)
{
    TempFolder temp;
    const char* saved = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string savedValue = saved ? saved : "";

    setenv("TMPDIR", temp.Path().c_str(), 1);
    EXPECT_EQ(KxFile::GetTemporaryPath().ToStd(), temp.Path());
    setenv("TMPDIR", "relative/tmp", 1);
    // A relative TMPDIR is rejected, and the fallback folder comes back.
    EXPECT_EQ(KxFile::GetTemporaryPath().ToStd(), "/tmp/");

    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace
