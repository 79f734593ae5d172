// Vertex merging by exact six-decimal keys.
#include <tiles3d/VertexMerge.h>

#include <algorithm>
#include <cstring>

uint64_t SixDecimalKey(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // "%f" writes a minus sign whenever the sign bit is set, also for -0 and
    // for negative values that round to zero.
    const uint64_t sign = uint64_t(bits >> 31) << 63;
    uint32_t magnitude = bits & 0x7fffffffu;
    constexpr uint64_t kExactTag = 1ull << 62;
    constexpr uint32_t kInfinityBits = 0x7f800000u;
    constexpr uint32_t kTwoPow42Bits = 0x54800000u;
    if (magnitude > kInfinityBits)
        return sign | kExactTag | 0x7fc00000u; // every NaN of one sign prints the same
    if (magnitude >= kTwoPow42Bits)
        return sign | kExactTag | magnitude; // integral floats: the text is the exact value

    // value * 10^6 = n * 2^shift exactly, with n = mantissa * 5^6 < 2^38.
    const uint32_t biased = magnitude >> 23;
    const uint64_t mantissa = biased == 0 ? (magnitude & 0x7fffffu) : ((magnitude & 0x7fffffu) | 0x800000u);
    const int exponent = biased == 0 ? -149 : int(biased) - 150;
    const uint64_t n = mantissa * 15625u;
    const int shift = exponent + 6;
    if (shift >= 0)
        return sign | (n << shift); // below 2^42 * 10^6 < 2^62
    const int right = -shift;
    if (right >= 63)
        return sign; // far below half a unit of the sixth decimal
    uint64_t rounded = n >> right;
    const uint64_t rest = n & ((1ull << right) - 1);
    const uint64_t half = 1ull << (right - 1);
    // printf rounds the exact binary value to nearest, ties to even.
    if (rest > half || (rest == half && (rounded & 1)))
        ++rounded;
    return sign | rounded;
}

namespace {

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

} // namespace

MergedVertices MergeVertices(const std::vector<MergeAttribute>& attributes,
                             const std::vector<uint32_t>& sourceIndices)
{
    MergedVertices result;
    if (attributes.empty())
        return result;
    result.indices.reserve(sourceIndices.size());

    size_t width = 0;
    size_t sourceCount = SIZE_MAX;
    for (const MergeAttribute& attribute : attributes) {
        width += static_cast<size_t>(attribute.components);
        sourceCount = std::min(sourceCount, attribute.count);
    }

    // Merged vertex of every source index, keyed once on first use.
    std::vector<uint32_t> vertexOfSource(sourceCount, UINT32_MAX);
    const size_t mostVertices = std::min(sourceCount, sourceIndices.size());
    std::vector<uint64_t> keys; // width words per merged vertex
    keys.reserve(mostVertices * width);
    result.sourceOfVertex.reserve(mostVertices);
    std::vector<uint64_t> key(width);

    // At most two thirds full; no larger, so that the table stays in the cache.
    size_t capacity = 16;
    while (capacity < mostVertices + mostVertices / 2)
        capacity <<= 1;
    std::vector<uint32_t> slots(capacity, UINT32_MAX);

    for (uint32_t source : sourceIndices) {
        uint32_t& known = vertexOfSource[source];
        if (known != UINT32_MAX) {
            result.indices.push_back(known);
            continue;
        }
        size_t word = 0;
        uint64_t hash = 0;
        for (const MergeAttribute& attribute : attributes) {
            const size_t base = static_cast<size_t>(source) * attribute.components;
            for (int c = 0; c < attribute.components; ++c) {
                key[word] = attribute.floats ? SixDecimalKey(attribute.floats[base + c]) : attribute.uints[base + c];
                // Words are mixed one at a time (no chain of full mixes
                // through the key); the sum is mixed once at the end.
                hash += Mix(key[word] + word);
                ++word;
            }
        }
        size_t slot = Mix(hash) & (capacity - 1);
        while (slots[slot] != UINT32_MAX &&
               std::memcmp(&keys[size_t(slots[slot]) * width], key.data(), width * sizeof(uint64_t)) != 0)
            slot = (slot + 1) & (capacity - 1);
        if (slots[slot] == UINT32_MAX) {
            slots[slot] = static_cast<uint32_t>(result.sourceOfVertex.size());
            result.sourceOfVertex.push_back(source);
            keys.insert(keys.end(), key.begin(), key.end());
        }
        known = slots[slot];
        result.indices.push_back(known);
    }
    return result;
}
