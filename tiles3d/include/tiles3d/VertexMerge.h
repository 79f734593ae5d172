// Rebuilds one index per vertex from per-attribute source arrays: every source
// index becomes a vertex, and vertices whose attributes print identically with
// six decimals ("%f", float widened to double; "%u" for integers) are merged.
// The text is never formatted: each component gets an exact binary key that is
// equal for two values exactly when their six-decimal texts are equal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One source attribute: `count` elements of `components` values, either floats
// or unsigned integers.
struct MergeAttribute
{
    const float* floats = nullptr;
    const uint32_t* uints = nullptr;
    int components = 1;
    size_t count = 0;
};

struct MergedVertices
{
    std::vector<uint32_t> indices;       // one per source index, numbering the merged vertices
    std::vector<uint32_t> sourceOfVertex; // the source index each merged vertex was taken from
};

// The key of one float under the "%f" text rule: equal keys <=> equal texts.
uint64_t SixDecimalKey(float value);

// Merges the vertices named by `sourceIndices`. Every index must be below the
// count of every attribute; merged vertices are numbered in order of first use.
MergedVertices MergeVertices(const std::vector<MergeAttribute>& attributes,
                             const std::vector<uint32_t>& sourceIndices);
