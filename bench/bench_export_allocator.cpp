// What an export leaves behind in the C library's allocator: the same loop of
// 1 MiB blocks (allocate, fill, free) timed in a fresh process before and after
// one OSGB to 3D Tiles export. An export that fixed the allocator's thresholds
// would leave every such block to be mapped and unmapped anew, and the second
// figure many times the first.
//
// usage: bench_export_allocator [blocks]   (default 2000)
#include "BenchSupport.h"

#include <tiles3d/ExportDrivers.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

double AllocateFillFree(int blocks)
{
    constexpr size_t kBlock = 1024 * 1024;
    const auto start = std::chrono::steady_clock::now();
    unsigned sum = 0;
    for (int k = 0; k < blocks; ++k) {
        auto* block = static_cast<unsigned char*>(std::malloc(kBlock));
        if (!block)
            return -1;
        std::memset(block, k & 0xff, kBlock);
        sum += block[k % kBlock];
        std::free(block);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The sum keeps the fill from being optimised away.
    return sum == 1 ? -seconds : seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const int blocks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const std::string folder = (std::filesystem::temp_directory_path() / "velmor-bench-allocator").string();
    std::filesystem::remove_all(folder);
    const testdata::OsgbTileSetOptions options = bench::S3mbBenchTileSet(folder, 4, 256);
    testdata::OsgbTileSet set;
    std::string error;
    if (!testdata::WriteOsgbTileSet(options, set, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    const double before = AllocateFillFree(blocks);
    const std::string output = folder + "-b3dm";
    const bool ok = ConvertOSGBTo3DTiles(NerqUnicodeString(set.profilePath.c_str()), NerqUnicodeString(output.c_str())).ok;
    const double after = AllocateFillFree(blocks);

    std::printf("%d blocks of 1 MiB allocated, filled and freed\n", blocks);
    std::printf("before the export %8.3f s\n", before);
    std::printf("after the export  %8.3f s  (%.1f times)  export %s\n", after, after / before, ok ? "ok" : "FAILED");
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(output);
    return ok ? 0 : 1;
}
