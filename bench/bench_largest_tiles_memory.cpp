// The peak memory of each OSGB road converting a set of eight tiles whose compressed streams
// inflate just under the largest tile's size (32 MB): one such tile on each worker at once, the
// most any set can make the roads hold. Then sets of 36 small tiles whose textures are image
// files beside them that claim or hold the most pixels a texture may have: a header of
// 20000 x 20000 (JPEG, PNG) on one tile, a JPEG header of 14000 x 14000 in a file of a few
// hundred bytes on every tile, a PNG of 16384 x 16384 RGBA that holds its pixels on every
// tile, and a TGA of 4096 x 4096 on every tile, which each road decodes within the budget
// of decoded images. The memory budget the README states comes from these figures. Each road
// runs in a child process of its own, so its peak memory is its own.
//
// usage: bench_largest_tiles_memory
#include "BenchSupport.h"

#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <fileparser/KxImageOperator.h>
#include <testdata/ClaimingImages.h>

#include <osg/NodeVisitor>
#include <osg/Texture>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr std::uintmax_t kLargestTileBytes = std::uintmax_t(32) << 20;
constexpr int kTiles = 8;
constexpr int kImageTiles = 36;

// Makes every texture of a scene name one image file.
class NameImages : public osg::NodeVisitor
{
public:
    explicit NameImages(std::string name) : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN), mName(std::move(name)) {}
    void apply(osg::Node& node) override
    {
        Rename(node.getStateSet());
        traverse(node);
    }
    void apply(osg::Geode& geode) override
    {
        Rename(geode.getStateSet());
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i)
            Rename(geode.getDrawable(i)->getStateSet());
        traverse(geode);
    }

private:
    void Rename(osg::StateSet* state)
    {
        for (unsigned unit = 0; state && unit < state->getNumTextureAttributeLists(); ++unit)
            if (auto* texture =
                    dynamic_cast<osg::Texture*>(state->getTextureAttribute(unit, osg::StateAttribute::TEXTURE)))
                for (unsigned i = 0; i < texture->getNumImages(); ++i)
                    if (osg::Image* image = texture->getImage(i))
                        image->setFileName(mName);
    }
    std::string mName;
};

struct Run
{
    double peakMegabytes = 0;
    int filesFailed = -1;
    int lines = -1;  // failed files and what was left out
    double seconds = 0;
};

// Runs `road` in a child process and returns its peak memory.
Run Measure(const std::function<int()>& road)
{
    return bench::InChildProcess<Run>([&] {
        Run run;
        run.filesFailed = road();
        run.peakMegabytes = bench::PeakMegabytes();
        return run;
    });
}

Run MeasureConversion(const std::function<ConversionResult()>& road)
{
    return bench::InChildProcess<Run>([&] {
        const auto start = std::chrono::steady_clock::now();
        const ConversionResult result = road();
        Run run;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.filesFailed = result.filesFailed;
        run.lines = int(result.failures.size());
        run.peakMegabytes = bench::PeakMegabytes();
        return run;
    });
}

// The three OSGB roads on the set of `profile`, each in a child process of its own.
void MeasureRoads(const char* what, const std::string& profile, const std::string& outputFolder)
{
    const auto output = [&](const char* road) {
        const std::string path = outputFolder + "-" + road;
        std::filesystem::remove_all(path);
        return NerqUnicodeString(path.c_str());
    };
    const NerqUnicodeString source(profile.c_str());
    const Run b3dm = MeasureConversion([&] { return ConvertOSGBTo3DTiles(source, output("b3dm")); });
    const Run pnts = MeasureConversion([&] { return ConvertOSGBToPnts(source, output("pnts")); });
    const Run s3mb = MeasureConversion([&] { return S3MBTool().ConvertOSGBToS3MB(source, output("s3mb")); });
    std::printf("%s\n", what);
    const auto print = [](const char* road, const Run& run) {
        std::printf("  %-16s peak %7.1f MB  files failed %d  lines %d  %.1f s\n", road, run.peakMegabytes,
                    run.filesFailed, run.lines, run.seconds);
    };
    print("OSGB to b3dm", b3dm);
    print("OSGB to pnts", pnts);
    print("OSGB to S3MB", s3mb);
    std::fflush(stdout);
    for (const char* road : {"b3dm", "pnts", "s3mb"})
        std::filesystem::remove_all(outputFolder + "-" + road);
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    return !bytes.empty() && out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG of side x side RGBA pixels of one colour, as a real (and very compressible) file.
std::vector<unsigned char> OneColourPng(unsigned side)
{
    KxTextureData pixels;
    pixels.m_nWidth = pixels.m_nHeight = side;
    pixels.m_enFormat = PF_RGBA8;
    pixels.m_Pixels.assign(std::size_t(side) * side * 4, 128);
    return KxImageOperator::EncodePng(pixels, 9);
}

// A set of 36 tile folders of one tile each; the textures of the first `naming` tiles are the
// image file `bytes` in the set's folder, named from the tiles' folders by relative path.
bool WriteImageSet(const std::string& folder, const std::string& imageName, const std::vector<unsigned char>& bytes,
                   int naming)
{
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    testdata::OsgbTileSetOptions options = bench::S3mbBenchTileSet(folder, kImageTiles, 16);
    options.depth = 0;
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error) || !WriteBytes(folder + "/" + imageName, bytes)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    const osg::ref_ptr<osgDB::Options> external = new osgDB::Options("WriteImageHint=UseExternal");
    for (int i = 0; i < naming && i < int(set.files.size()); ++i) {
        const fs::path tile = set.files[size_t(i)];
        osg::ref_ptr<osg::Node> scene = osgDB::readRefNodeFile(tile.string());
        const std::string named = fs::relative(fs::path(folder) / imageName, tile.parent_path()).string();
        NameImages renaming(named);
        if (!scene)
            return false;
        scene->accept(renaming);
        if (!osgDB::writeNodeFile(*scene, tile.string(), external.get()))
            return false;
    }
    return true;
}

// Eight folders of one tile each, its mesh of `triangles` triangles; the largest file's size.
std::uintmax_t WriteSet(const std::string& folder, int triangles, testdata::OsgbTileSet& set)
{
    std::filesystem::remove_all(folder);
    testdata::OsgbTileSetOptions options = bench::S3mbBenchTileSet(folder, kTiles, 16);
    options.depth = 0;
    options.trianglesPerFile = triangles;
    set = {};
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }
    std::uintmax_t largest = 0;
    for (const std::string& file : set.files)
        largest = std::max(largest, std::filesystem::file_size(file));
    return largest;
}

// The set's tiles written again with their streams compressed.
bool Compress(const testdata::OsgbTileSet& set)
{
    osg::ref_ptr<osgDB::Options> options = new osgDB::Options("Compressor=zlib WriteImageHint=IncludeData");
    for (const std::string& file : set.files) {
        osg::ref_ptr<osg::Node> scene = osgDB::readRefNodeFile(file);
        if (!scene || !osgDB::writeNodeFile(*scene, file, options.get()))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string folder = (std::filesystem::temp_directory_path() / "velmor-bench-largest-tiles").string();
    testdata::OsgbTileSet set;
    // The set is written in a child, so that the roads' processes start small.
    const Run written = Measure([&] {
        // The mesh's size is found by a few trial sets, as a mesh's bytes do not grow
        // evenly with its triangles.
        const double target = double(kLargestTileBytes - (std::uintmax_t(1) << 20));
        int triangles = 100000;
        std::uintmax_t bytes = 0;
        for (int trial = 0; trial < 4; ++trial) {
            bytes = WriteSet(folder, triangles, set);
            if (!bytes || (bytes < kLargestTileBytes && bytes > target * 0.97))
                break;
            triangles = int(triangles * target / double(bytes));
        }
        std::printf("%d tiles, each a scene of %.1f MB inflated from a compressed stream\n", kTiles,
                    bytes / 1048576.0);
        std::fflush(stdout);
        return bytes && bytes < kLargestTileBytes && Compress(set) ? 0 : -1;
    });
    if (written.filesFailed != 0)
        return 1;
    testdata::OsgbTileSetOptions options = bench::S3mbBenchTileSet(folder, kTiles, 16);
    const std::string profile = folder + "/" + options.profileName;

    QApplication application(argc, argv);
    MeasureRoads("the largest tiles", profile, folder);
    std::filesystem::remove_all(folder);

    struct ImageRow
    {
        const char* what;
        const char* name;
        std::function<std::vector<unsigned char>()> bytes;
        int naming;
    };
    const ImageRow rows[] = {
        {"36 tiles, one naming a JPEG file whose header claims 20000 x 20000", "claims.jpg",
         [] { return testdata::JpegFileClaiming(20000, 20000); }, 1},
        {"36 tiles, one naming a PNG file whose header claims 20000 x 20000", "claims.png",
         [] { return testdata::PngFileClaiming(20000, 20000); }, 1},
        {"36 tiles naming a JPEG file of a few hundred bytes whose header claims 14000 x 14000", "claims.jpg",
         [] { return testdata::JpegFileClaiming(14000, 14000); }, kImageTiles},
        {"36 tiles naming a PNG file of 16384 x 16384 RGBA pixels", "full.png", [] { return OneColourPng(16384); },
         kImageTiles},
        {"36 tiles naming a TGA file of 4096 x 4096 pixels, decoded", "full.tga",
         [] { return testdata::OneColourTgaFile(4096, 4096); }, kImageTiles},
        {"36 tiles naming no image file", "none.png", [] { return testdata::PngFileClaiming(2, 2); }, 0},
    };
    const std::string imageFolder = folder + "-images";
    for (const ImageRow& row : rows) {
        const Run written = Measure([&] {
            const std::vector<unsigned char> bytes = row.bytes();
            std::printf("(the image file: %zu bytes)\n", bytes.size());
            std::fflush(stdout);
            return WriteImageSet(imageFolder, row.name, bytes, row.naming) ? 0 : -1;
        });
        if (written.filesFailed != 0)
            return 1;
        MeasureRoads(row.what, imageFolder + "/" + bench::S3mbBenchTileSet(imageFolder, kImageTiles, 16).profileName,
                     imageFolder);
    }
    std::filesystem::remove_all(imageFolder);
    return 0;
}
