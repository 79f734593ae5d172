// The compressors a binary .osgb file may name, bounded: the library's own
// inflate a file's whole stream before reading any record, to whatever size
// it claims or reaches. Ours stop past the size of the largest tile, and fail
// the tile before the memory is taken.
#pragma once

#include <cstdint>

// The most bytes a tile's scene may take, in its file or inflated from it:
// three times the largest tile of real sets. A tile's read and conversion take
// a few times its scene's bytes, so this bound is what keeps a conversion's
// workers within the memory the README states.
constexpr std::uint64_t kOsgbLargestTileBytes = std::uint64_t(32) << 20;

// The reason a tile whose stream inflates past the bound fails with.
extern const char* const kOsgbInflatesPastBound;

// Puts the bounded compressors in place of the library's "zlib" and "null".
// Call once, before any thread reads.
void InstallOsgbBoundedCompressors();
