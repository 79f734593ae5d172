// Converting a 3D Tiles tileset of a few hundred b3dm tiles (our own export of
// a generated OSGB tile set) to S3MB, against merely reading and parsing the
// same b3dm files (container, glb and glTF JSON). Prints wall time, tiles per
// second, peak memory and the ratio of the conversion to the read. Aim: at
// most 2 times the read.
//
// usage: bench_s3m_from_3dtiles [folders]
// Defaults: 16 tile folders of 21 files each (336 tiles).
#include "BenchSupport.h"

#include <s3m/S3MBTool.h>

#include <gltf/GLBReader.h>
#include <gltf/JsonRead.h>
#include <gltf/TileReaders.h>
#include <testdata/OsgbTileSet.h>
#include <testdata/TempFolder.h>
#include <tiles3d/ExportDrivers.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> B3dmFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".b3dm")
            files.push_back(entry.path().string());
    return files;
}

// Reads every file and parses its containers and glTF JSON, on one thread as
// the conversion does.
double ReadAndParse(const std::vector<std::string>& files)
{
    const auto start = Clock::now();
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const GLTF::B3DMContent b3dm = GLTF::readB3DM(GLTF::ByteSpan(bytes.data(), bytes.size()));
        const GLTF::GLBContent glb = GLTF::readGLB(b3dm.glb);
        rapidjson::Document doc;
        std::string error;
        if (!GLTF::parseJson(reinterpret_cast<const char*>(glb.json.data), glb.json.size, doc, error)) {
            std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
            std::exit(1);
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    testdata::TempFolder temp;
    const testdata::OsgbTileSetOptions options =
        bench::S3mbBenchTileSet(temp.path + "/osgb", argc > 1 ? std::atoi(argv[1]) : 16, 64);
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const ConversionResult tiles = ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()),
                                                        NerqUnicodeString((temp.path + "/3dtiles").c_str()));
    if (!tiles.ok) {
        std::fprintf(stderr, "3D Tiles export failed\n");
        return 1;
    }
    const std::vector<std::string> files = B3dmFiles(temp.path + "/3dtiles");
    ReadAndParse(files); // warm the file cache

    // The best of three rounds of each, alternating.
    double convert = 1e9, read = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::filesystem::remove_all(temp.path + "/s3mb");
        const auto start = Clock::now();
        S3MBTool tool;
        const ConversionResult result = tool.ConvertTilesetToS3M(
            NerqUnicodeString(tiles.profilePath.c_str()), NerqUnicodeString((temp.path + "/s3mb").c_str()),
            NerqPoint3D(options.position[0], options.position[1], options.position[2]), true, false);
        convert = std::min(convert, std::chrono::duration<double>(Clock::now() - start).count());
        if (!result.ok) {
            std::fprintf(stderr, "conversion failed: %s\n",
                         result.failures.empty() ? "" : result.failures.front().c_str());
            return 1;
        }
        read = std::min(read, ReadAndParse(files));
    }
    std::printf("tiles                 %zu b3dm in %d folders\n", files.size(), options.folderCount);
    std::printf("conversion            %.3f s, %.0f tiles/s\n", convert, files.size() / convert);
    std::printf("peak memory           %.1f MB\n", bench::PeakMegabytes());
    std::printf("read and parse        %.3f s\n", read);
    std::printf("conversion / read     %.2fx\n", convert / read);
    return 0;
}
