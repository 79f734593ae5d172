// The OSGB to 3D Tiles export on a generated tile set like the ones users bring
// (JPEG textures of 512 to 2048 pixels embedded in the tiles), against merely
// reading the same files with osgDB::readNodeFile on eight threads. Prints, for
// the plain read, the b3dm road and the pnts road: the best wall time of the
// rounds, tiles per second, the ratio to the plain read and the peak memory of
// the run. Each run happens in a child process of its own, so its peak memory
// is its own; runs alternate and the best time counts, as the machine is shared.
// The set is measured as the library's writer writes it at its current file
// version and again at version 80, as older producers write it (arrays and
// primitive sets inline); both are written again by that writer from the
// generated set, so they hold the same JPEG files.
//
// usage: bench_tiles3d_export [--small] [rounds]
// Default: the realistic set (252 tiles in 12 folders), 3 rounds. --small: the
// earlier set (raw-pixel textures of 256 pixels, 2048 triangles a tile).
#include "BenchSupport.h"

#include <tiles3d/ExportDrivers.h>

#include <fileparser/KxFileParser.h>
#include <testdata/OsgbFileVersion.h>
#include <testdata/OsgbTileSet.h>

#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run
{
    double seconds = 1e30;
    double peakMegabytes = 0;
    bool ok = false;
};

// Runs `road` in a child process and returns its wall time and peak memory.
Run Measure(const std::function<bool()>& road)
{
    return bench::InChildProcess<Run>([&] {
        const auto start = Clock::now();
        Run run;
        run.ok = road();
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.peakMegabytes = bench::PeakMegabytes();
        return run;
    });
}

// Reads every file once, file k on thread k mod n, as the export spreads them.
bool ReadAll(const std::vector<std::string>& files, int threads)
{
    std::atomic<int> failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (size_t k = t; k < files.size(); k += threads)
                if (!osgDB::readRefNodeFile(files[k], osgDB::Registry::instance()->getOptions()))
                    ++failed;
        });
    for (std::thread& worker : workers)
        worker.join();
    if (failed)
        std::fprintf(stderr, "%d files could not be read\n", failed.load());
    return failed == 0;
}

void Keep(Run& best, const Run& run)
{
    if (run.seconds < best.seconds)
        best.seconds = run.seconds;
    best.peakMegabytes = std::max(best.peakMegabytes, run.peakMegabytes);
    best.ok = run.ok;
}

// Measures the three runs on the set as it is now, written at `version`.
bool MeasureSet(const testdata::OsgbTileSet& set, const testdata::OsgbTileSetOptions& options, int version, int rounds)
{
    std::uintmax_t bytes = 0;
    for (const std::string& file : set.files)
        bytes += std::filesystem::file_size(file);
    const std::string b3dmOutput = options.folder + "-b3dm", pntsOutput = options.folder + "-pnts";
    const auto b3dm = [&] {
        return ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(b3dmOutput.c_str())).ok;
    };
    const auto pnts = [&] {
        return ConvertOSGBToPnts(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(pntsOutput.c_str())).ok;
    };
    const auto plainRead = [&] { return ReadAll(set.files, kB3dmWorkerCount); };
    Measure(plainRead); // warms the file cache

    Run read, toB3dm, toPnts;
    for (int round = 0; round < rounds; ++round) {
        Keep(read, Measure(plainRead));
        std::filesystem::remove_all(b3dmOutput);
        Keep(toB3dm, Measure(b3dm));
        std::filesystem::remove_all(pntsOutput);
        Keep(toPnts, Measure(pnts));
    }

    const size_t tiles = set.files.size();
    std::printf("tile set at file version %d: %zu tiles in %d folders, %.1f MB (%s)\n", version, tiles,
                options.folderCount, bytes / 1048576.0, set.profilePath.c_str());
    std::printf("best of %d rounds; peak memory of the run's process\n", rounds);
    const auto print = [&](const char* what, const Run& run) {
        std::printf("%-36s %8.3f s %7.1f tiles/s  ratio %5.2f  peak %7.1f MB  %s\n", what, run.seconds,
                    tiles / run.seconds, run.seconds / read.seconds, run.peakMegabytes, run.ok ? "ok" : "FAILED");
    };
    print("osgDB::readNodeFile on 8 threads", read);
    print("OSGB to b3dm on 8 workers", toB3dm);
    print("OSGB to pnts", toPnts);
    std::printf("targets: b3dm ratio at most 1.00 %s; pnts no slower than b3dm %s\n\n",
                toB3dm.seconds <= read.seconds ? "ok" : "OVER", toPnts.seconds <= toB3dm.seconds ? "ok" : "OVER");
    std::filesystem::remove_all(b3dmOutput);
    std::filesystem::remove_all(pntsOutput);
    return read.ok && toB3dm.ok && toPnts.ok;
}

} // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const std::string folder = (std::filesystem::temp_directory_path() / "velmor-bench-tiles3d").string();
    testdata::OsgbTileSetOptions options = testdata::RealisticOsgbTileSetOptions(folder);
    if (small) {
        options = testdata::OsgbTileSetOptions();
        options.folder = folder;
        options.folderCount = 12;
        options.trianglesPerFile = 2048;
        options.textureSize = 256;
    }
    const int rounds = std::max(1, argc > 1 + small ? std::atoi(argv[1 + small]) : 3);
    std::filesystem::remove_all(options.folder);
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    bool ok = true;
    for (const int version : {testdata::CurrentOsgbFileVersion(), 80}) {
        if (!testdata::RewriteOsgbTileSetAtVersion(set, version, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        ok = MeasureSet(set, options, version, rounds) && ok;
    }
    std::filesystem::remove_all(options.folder);
    return ok ? 0 : 1;
}
