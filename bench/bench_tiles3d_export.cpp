// The OSGB to b3dm conversion of a generated tile set against merely reading
// the same files with osgDB::readNodeFile on as many threads. Prints wall
// times, tiles per second, peak memory and the ratio; the conversion should
// cost at most twice the bare read. Both are run several times, alternating,
// and the best time of each counts: the machine is shared.
//
// usage: bench_tiles3d_export [folders] [depth] [rounds]
// Defaults: 12 tile folders of depth 2 with 4 children per tile (252 tiles),
// 5 rounds.
#include <tiles3d/ExportDrivers.h>

#include <fileparser/KxFileParser.h>
#include <testdata/OsgbTileSet.h>

#include <osgDB/ReadFile>
#include <osgDB/Registry>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Reads every file once, file k on thread k mod n, as the export spreads them.
double ReadAll(const std::vector<std::string>& files, int threads)
{
    const auto start = Clock::now();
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
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    testdata::OsgbTileSetOptions options;
    options.folder = (std::filesystem::temp_directory_path() / "velmor-bench-tiles3d").string();
    options.folderCount = argc > 1 ? std::atoi(argv[1]) : 12;
    options.depth = argc > 2 ? std::atoi(argv[2]) : 2;
    options.childrenPerTile = 4;
    options.trianglesPerFile = 2048;
    options.textureSize = 256;
    std::filesystem::remove_all(options.folder);
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::string output = options.folder + "-out";
    const int rounds = std::max(1, argc > 3 ? std::atoi(argv[3]) : 5);
    KxFileParseManager::Initialize();
    ReadAll(set.files, kB3dmWorkerCount); // warm the file cache and the plugins

    double read = 1e30, convert = 1e30, readPeak = 0;
    ConversionResult result;
    for (int round = 0; round < rounds; ++round) {
        read = std::min(read, ReadAll(set.files, kB3dmWorkerCount));
        if (round == 0)
            readPeak = PeakMegabytes();
        std::filesystem::remove_all(output);
        const auto start = Clock::now();
        result = ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str()));
        convert = std::min(convert, Seconds(start));
        if (!result.ok)
            break;
    }

    const size_t tiles = set.files.size();
    std::printf("tile set: %zu tiles in %d folders (%s)\n", tiles, options.folderCount, set.profilePath.c_str());
    std::printf("result: %s, %d files written, %d failed\n", result.ok ? "ok" : "FAILED", result.filesWritten,
                result.filesFailed);
    std::printf("best of %d rounds\n", rounds);
    std::printf("osgDB::readNodeFile on %d threads: %.3f s (%.1f tiles/s)\n", kB3dmWorkerCount, read, tiles / read);
    std::printf("OSGB to b3dm on %d workers:       %.3f s (%.1f tiles/s)\n", kB3dmWorkerCount, convert,
                tiles / convert);
    std::printf("peak memory: %.1f MB after the read, %.1f MB after the conversion\n", readPeak, PeakMegabytes());
    std::printf("ratio: %.2f (target at most 2.00) %s\n", convert / read, convert / read <= 2.0 ? "ok" : "OVER");
    std::filesystem::remove_all(options.folder);
    std::filesystem::remove_all(output);
    return result.ok ? 0 : 1;
}
