// The compressors a binary .osgb file may name, bounded: the library's own
// inflate a file's whole stream before reading any record, to whatever size
// it claims or reaches. Ours stop past a size no real tile reaches, a
// multiple of the compressed size with a floor and an absolute cap, and fail
// the tile before the memory is taken.
#pragma once

// The reason a tile whose stream inflates past the bound fails with.
extern const char* const kOsgbInflatesPastBound;

// Puts the bounded compressors in place of the library's "zlib" and "null".
// Call once, before any thread reads.
void InstallOsgbBoundedCompressors();
