// What the benchmarks share: the peak memory of the process, and the generated OSGB tile set
// the S3MB benchmarks convert.
#pragma once

#include <testdata/OsgbTileSet.h>

#include <sys/resource.h>

#include <string>

namespace bench {

// The process's peak resident memory so far, in megabytes.
inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Tile folders of 21 files each (a root and two levels of four), 2048 triangles a file, no
// large tile.
inline testdata::OsgbTileSetOptions S3mbBenchTileSet(const std::string& folder, int folderCount, int textureSize)
{
    testdata::OsgbTileSetOptions options;
    options.folder = folder;
    options.folderCount = folderCount;
    options.depth = 2;
    options.childrenPerTile = 4;
    options.trianglesPerFile = 2048;
    options.largeTile = false;
    options.textureSize = textureSize;
    return options;
}

} // namespace bench
