// The vertex merge of the b3dm export (exact binary keys, one per source
// vertex) against the six-decimal text key formatted per index. Both must
// give the same vertices; prints both times and the speed-up.
//
// usage: bench_tiles3d_merge [grid cells per side]
#include <tiles3d/VertexMerge.h>

#include "TextKeyMerge.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 256;
    // A textured grid with normals and feature ids, indexed as triangles the way
    // the model data arrives: every corner of every triangle its own index.
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> ids, indices;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            positions.insert(positions.end(), {x * 0.37f, y * 0.37f, 0.01f * ((x * y) % 17)});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
            uvs.insert(uvs.end(), {float(x) / n, float(y) / n});
            ids.push_back(uint32_t(x / 16 + (y / 16) * 64));
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    const size_t count = ids.size();
    const std::vector<MergeAttribute> attributes = {{normals.data(), nullptr, 3, count},
                                                    {positions.data(), nullptr, 3, count},
                                                    {uvs.data(), nullptr, 2, count},
                                                    {nullptr, ids.data(), 1, count}};
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    const MergedVertices fast = MergeVertices(attributes, indices);
    const double fastSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    const MergedVertices text = MergeByText(attributes, indices);
    const double textSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    const bool same = fast.indices == text.indices && fast.sourceOfVertex == text.sourceOfVertex;
    std::printf("%zu indices over %zu source vertices -> %zu merged vertices\n", indices.size(), count,
                fast.sourceOfVertex.size());
    std::printf("binary keys: %.2f ms\ntext keys:   %.2f ms\nspeed-up: %.1fx, same result: %s\n",
                fastSeconds * 1e3, textSeconds * 1e3, textSeconds / fastSeconds, same ? "yes" : "NO");
    return same ? 0 : 1;
}
