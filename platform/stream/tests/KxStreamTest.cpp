// Memory and file streams, byte arrays: byte order, bounds and write errors.
#include <stream/KxByteArray.h>
#include <stream/KxFileStream.h>
#include <stream/KxMemoryStream.h>

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

// An empty KxByteArray gives a null pointer from GetData, so a null data pointer is turned into an
// empty vector rather than building a range from it.
std::vector<unsigned char> Bytes(const unsigned char* data, std::uint64_t size)
{
    return data ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
}

// Expected bytes: 0x01020304 becomes 04 03 02 01, and 1.0f (IEEE 754 bits 0x3F800000) becomes 00
// 00 80 3F. The single byte and the two characters follow with no terminator, 11 bytes in all.
TEST(KxByteArray, AppendsNumbersLittleEndian)
{
    KxByteArray bytes;
    EXPECT_EQ(bytes.GetData(), nullptr);
    bytes.Add(std::uint32_t{0x01020304});
    bytes.Add(1.0f);
    bytes.Add(static_cast<unsigned char>(0xAB));
    bytes.Add("xy", 2);
    EXPECT_EQ(Bytes(bytes.GetData(), bytes.GetSize()),
              (std::vector<unsigned char>{4, 3, 2, 1, 0x00, 0x00, 0x80, 0x3F, 0xAB, 'x', 'y'}));
}

TEST(KxMemoryStream, WritesAndReadsBackHeaderValues)
{
    KxMemoryStream stream;
    EXPECT_TRUE(stream.Save("pnts", 4));
    EXPECT_TRUE(stream.Save(std::uint32_t{1}));
    EXPECT_TRUE(stream.Save(-2.5));
    // 4 magic bytes plus 4 for the uint32 plus 8 for the double gives 16.
    EXPECT_EQ(stream.GetLength(), 16u);

    // Writing leaves the position at the end, so the reads need a seek back to 0.
    ASSERT_TRUE(stream.Seek(0));
    char magic[4];
    std::uint32_t version = 0;
    double value = 0;
    EXPECT_TRUE(stream.Load(magic, 4));
    EXPECT_TRUE(stream.Load(version));
    EXPECT_TRUE(stream.Load(value));
    EXPECT_EQ(std::string(magic, 4), "pnts");
    EXPECT_EQ(version, 1u);
    EXPECT_EQ(value, -2.5);
}

// A header that promises more than the block holds must not read past it.
TEST(KxMemoryStream, ViewRefusesReadsAndSeeksPastTheEnd)
{
    // Six bytes hold only one whole uint32. The second Load would need bytes 4 to 7, but only
    // bytes 4 and 5 exist.
    const unsigned char block[] = {1, 0, 0, 0, 2, 0};
    KxMemoryStream stream(block, sizeof block);
    std::uint32_t first = 0, second = 0;
    EXPECT_TRUE(stream.Load(first));
    EXPECT_EQ(first, 1u);
    EXPECT_FALSE(stream.Load(second));
    EXPECT_EQ(stream.GetPosition(), 4u) << "a failed read consumes nothing";

    // Seeking to the length itself (6) is allowed as the end position; 7 lies past it and -1
    // before the start.
    EXPECT_TRUE(stream.Seek(6));
    EXPECT_FALSE(stream.Seek(7));
    EXPECT_FALSE(stream.Seek(-1));
    // From the end, 6 - 2 = 4.
    EXPECT_TRUE(stream.Seek(-2, KxStream::SeekEnd));
    EXPECT_EQ(stream.GetPosition(), 4u);
    // From position 4, INT64_MAX goes past the end and past the signed range, and INT64_MIN goes
    // far below zero; both must fail.
    EXPECT_FALSE(stream.Seek(INT64_MAX, KxStream::SeekCurrent));
    EXPECT_FALSE(stream.Seek(INT64_MIN, KxStream::SeekCurrent));
    EXPECT_FALSE(stream.Save("x", 1)) << "a view is read-only";

    KxByteArray rest;
    // Only 2 bytes remain, so the huge request fails and the position stays at 4. The next call
    // therefore still gets both bytes.
    EXPECT_FALSE(stream.LoadByteArray(rest, 0xFFFFFFFFull));
    EXPECT_TRUE(stream.LoadByteArray(rest, 2));
    EXPECT_EQ(Bytes(rest.GetData(), rest.GetSize()), (std::vector<unsigned char>{2, 0}));
}

TEST(KxMemoryStream, OverwritesInPlaceAndGrowsAtTheEnd)
{
    KxMemoryStream stream;
    stream.Save("abcdef", 6);
    ASSERT_TRUE(stream.Seek(4));
    // The write starts at offset 4, overwrites "ef" and appends one byte, so the length becomes 7.
    stream.Save("XYZ", 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetLength()), "abcdXYZ");
}

TEST(KxFileStream, WritesAFileThatReadsBack)
{
    TempFolder temp;
    const std::string path = temp.Path() + "t.pnts";
    KxByteArray body;
    // 5000 floats make a 20000-byte body, larger than the 8192 passed to Open.
    for (int i = 0; i < 5000; ++i)
        body.Add(static_cast<float>(i));

    KxFileStream out;
    ASSERT_TRUE(out.Open(path.c_str(), KxFileStream::Write, 8192));
    EXPECT_TRUE(out.Save("pnts", 4));
    EXPECT_TRUE(out.Save(std::uint32_t{1}));
    EXPECT_TRUE(out.SaveByteArray(body));
    // The 8 header bytes plus the 20000-byte body.
    EXPECT_EQ(out.GetLength(), 8 + body.GetSize());
    EXPECT_TRUE(out.Close());

    KxFileStream in;
    ASSERT_TRUE(in.Open(path.c_str(), KxFileStream::Read));
    EXPECT_EQ(in.GetLength(), 8 + body.GetSize());
    std::uint32_t version = 0;
    ASSERT_TRUE(in.Seek(4));
    EXPECT_TRUE(in.Load(version));
    EXPECT_EQ(version, 1u);
    KxByteArray readBack;
    EXPECT_TRUE(in.LoadByteArray(readBack, body.GetSize()));
    EXPECT_EQ(std::memcmp(readBack.GetData(), body.GetData(), body.GetSize()), 0);
    std::uint8_t extra;
    // The body ends at the end of the file, so even one more byte cannot be read.
    EXPECT_FALSE(in.Load(extra));
    EXPECT_FALSE(in.Save("x", 1)) << "a stream opened for reading takes no writes";
}

TEST(KxFileStream, OpenFailsForMissingFilesAndFolders)
{
    TempFolder temp;
    KxFileStream stream;
    EXPECT_FALSE(stream.Open((temp.Path() + "missing.b3dm").c_str(), KxFileStream::Read));
    // Open does not create missing folders, and a failed Open leaves the stream closed.
    EXPECT_FALSE(stream.Open((temp.Path() + "no/such/folder/x.b3dm").c_str(), KxFileStream::Write));
    EXPECT_FALSE(stream.IsOpen());
    EXPECT_FALSE(stream.Save("x", 1));
}

// A full disk must not pass for a written file.
TEST(KxFileStream, CloseReportsAWriteThatDidNotReachTheDisk)
{
    // On Linux, /dev/full opens normally but every write to it fails with ENOSPC. The test is
    // skipped on systems without it.
    if (!std::ifstream("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    KxFileStream stream;
    ASSERT_TRUE(stream.Open("/dev/full", KxFileStream::Write, 16));
    std::vector<char> data(64, 'x');
    // The result of Save is left unchecked; only Close is required to report the failure.
    stream.Save(data.data(), data.size());
    EXPECT_FALSE(stream.Close());
}

} // namespace
