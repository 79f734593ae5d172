// Converting an OSGB tile set with a projected coordinate system to S3MB
// against reading the same files with osgDB::readNodeFile on eight threads.
// Prints wall time, tiles per second, peak memory, output size against input
// size and the ratio of the conversion to the bare read. Aims: at most 1.5
// times the read, an output no larger than 1.2 times the input.
//
// usage: bench_s3m_from_osgb [folders] [texture size]
// Defaults: 16 tile folders of 21 files each (336 tiles), 64-pixel textures.
#include "BenchSupport.h"

#include <s3m/S3MBTool.h>

#include <fileparser/KxFileParser.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>

#include <osgDB/ReadFile>
#include <osgDB/Registry>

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

std::uintmax_t Bytes(const std::string& folder, const char* extension)
{
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            total += entry.file_size();
    return total;
}

double ReadOnEightThreads(const std::vector<std::string>& files)
{
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < files.size(); i = next++)
                if (!osgDB::readRefNodeFile(files[i], osgDB::Registry::instance()->getOptions()))
                    failed = true;
        });
    for (std::thread& thread : threads)
        thread.join();
    if (failed) {
        std::fprintf(stderr, "a tile could not be read\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    testdata::TempFolder temp;
    testdata::OsgbTileSetOptions options = bench::S3mbBenchTileSet(
        temp.path + "/osgb", argc > 1 ? std::atoi(argv[1]) : 16, argc > 2 ? std::atoi(argv[2]) : 64);
    options.position[0] = 438000.0;
    options.position[1] = 4420000.0;
    options.position[2] = 20.0;
    options.coordinateSystem = "EPSG:4547";
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    KxFileParseManager::Initialize();
    // Warm the file cache and the plugins once, so both timings read from memory.
    ReadOnEightThreads(set.files);

    const auto start = Clock::now();
    S3MBTool tool;
    const ConversionResult result = tool.ConvertOSGBToS3MB(NerqUnicodeString(set.profilePath.c_str()),
                                                           NerqUnicodeString((temp.path + "/s3mb").c_str()));
    const double convert = std::chrono::duration<double>(Clock::now() - start).count();
    const double peak = bench::PeakMegabytes();
    if (!result.ok) {
        std::fprintf(stderr, "conversion failed: %s\n", result.failures.empty() ? "" : result.failures.front().c_str());
        return 1;
    }
    const double read = ReadOnEightThreads(set.files);

    const double input = double(Bytes(temp.path + "/osgb", ".osgb"));
    const double output = double(Bytes(temp.path + "/s3mb", ".s3mb"));
    std::printf("tiles                 %zu in %d folders\n", set.files.size(), options.folderCount);
    std::printf("conversion            %.3f s, %.0f tiles/s\n", convert, set.files.size() / convert);
    std::printf("peak memory           %.1f MB\n", peak);
    std::printf("input / output        %.1f MB / %.1f MB (%.2fx)\n", input / 1e6, output / 1e6, output / input);
    std::printf("8-thread read         %.3f s\n", read);
    std::printf("conversion / read     %.2fx\n", convert / read);
    return 0;
}
