// What the benchmarks share: the peak memory of the process, and the generated OSGB tile set
// the S3MB benchmarks convert.
#pragma once

#include <testdata/OsgbTileSet.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace bench {

// The process's peak resident memory so far, in megabytes.
inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Runs `body` in a child process of its own, so that its peak memory is its own, and returns what
// it returned (a plain struct); a default one when the child gave none.
template <typename Result>
Result InChildProcess(const std::function<Result()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return Result();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Result result = body();
        const ssize_t written = write(channel[1], &result, sizeof result);
        _exit(written == ssize_t(sizeof result) ? 0 : 1);
    }
    close(channel[1]);
    Result result;
    if (child < 0 || read(channel[0], &result, sizeof result) != ssize_t(sizeof result))
        result = Result();
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return result;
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
