// The peak memory of each OSGB road converting a set of eight tiles whose compressed streams
// inflate just under the largest tile's size (32 MB): one such tile on each worker at once, the
// most any set can make the roads hold. The memory budget the README states comes from these
// figures. Each road runs in a child process of its own, so its peak memory is its own.
//
// usage: bench_largest_tiles_memory
#include "BenchSupport.h"

#include <s3m/S3MBTool.h>
#include <tiles3d/ExportDrivers.h>

#include <osgDB/ReadFile>
#include <osgDB/WriteFile>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr std::uintmax_t kLargestTileBytes = std::uintmax_t(32) << 20;
constexpr int kTiles = 8;

struct Run
{
    double peakMegabytes = 0;
    int filesFailed = -1;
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
    const auto output = [&](const char* road) {
        const std::string path = folder + "-" + road;
        std::filesystem::remove_all(path);
        return NerqUnicodeString(path.c_str());
    };
    const Run b3dm = Measure([&] { return ConvertOSGBTo3DTiles(NerqUnicodeString(profile.c_str()), output("b3dm")).filesFailed; });
    const Run pnts = Measure([&] { return ConvertOSGBToPnts(NerqUnicodeString(profile.c_str()), output("pnts")).filesFailed; });
    const Run s3mb = Measure([&] {
        S3MBTool tool;
        return tool.ConvertOSGBToS3MB(NerqUnicodeString(profile.c_str()), output("s3mb")).filesFailed;
    });
    const auto print = [](const char* road, const Run& run) {
        std::printf("%-16s peak %7.1f MB  files failed %d\n", road, run.peakMegabytes, run.filesFailed);
    };
    print("OSGB to b3dm", b3dm);
    print("OSGB to pnts", pnts);
    print("OSGB to S3MB", s3mb);
    for (const char* road : {"b3dm", "pnts", "s3mb"})
        std::filesystem::remove_all(folder + "-" + road);
    std::filesystem::remove_all(folder);
    return 0;
}
