// The heap policy of an export's run.
#include <tiles3d/ExportMemory.h>

#include <malloc.h>

namespace {

// Blocks up to this size come from the arenas (the largest threshold the
// allocator accepts on 64-bit systems; a tile's blocks stay well below it).
constexpr int kArenaBlockSize = 32 * 1024 * 1024;
// Free memory at the top of an arena is kept up to this much. Eight workers
// each free tens of megabytes per tile; a lower bound gives it back between
// tiles, which costs as much as keeping nothing.
constexpr int kKeptFreeMemory = 256 * 1024 * 1024;
// The allocator's own start values. Once set by hand they stay fixed: its
// adjustment of them to the blocks a program frees does not come back.
constexpr int kDefaultThreshold = 128 * 1024;

} // namespace

ExportMemoryPolicy::ExportMemoryPolicy()
{
    mallopt(M_MMAP_THRESHOLD, kArenaBlockSize);
    mallopt(M_TRIM_THRESHOLD, kKeptFreeMemory);
}

ExportMemoryPolicy::~ExportMemoryPolicy()
{
    mallopt(M_MMAP_THRESHOLD, kDefaultThreshold);
    mallopt(M_TRIM_THRESHOLD, kDefaultThreshold);
    malloc_trim(0);
}
