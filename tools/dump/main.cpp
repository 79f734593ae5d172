// velmor-dump-s3mb: prints what an S3M/S3MB model container holds.
#include <testdata/ContainerSummary.h>

#include <cstdio>

// Takes exactly one argument. Exit 2 is a usage error, and exit 1 is a file that
// ReadContainerSummary refuses; its message is printed after the path.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: velmor-dump-s3mb FILE\n");
        return 2;
    }
    testdata::ContainerSummary s;
    std::string error;
    if (!testdata::ReadContainerSummary(argv[1], s, error)) {
        std::fprintf(stderr, "velmor-dump-s3mb: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The sections are printed in a fixed order.
    std::printf("version %u\n", s.version);
    for (const auto& t : s.textures)
        std::printf("texture %s: %ux%u format %u encoding %u\n", t.name.c_str(), t.width, t.height, t.format, t.encoding);
    for (const auto& m : s.materials)
        std::printf("material %s\n", m.c_str());
    // The index count is cast to unsigned long long because the printf specifier for std::uint64_t
    // differs between platforms. The count of kinds is the number of index packages.
    for (const auto& k : s.skeletons)
        std::printf("skeleton %s: %u vertices, %zu index packages, %llu indices, %u feature ids, material %s\n",
                    k.name.c_str(), k.vertices, k.kinds.size(), static_cast<unsigned long long>(k.indices), k.featureIds,
                    k.material.c_str());
    // Geodes, patches and paged levels are numbered by their position in their vectors. Each geode
    // line gives the size of its list of skeleton indices.
    for (size_t g = 0; g < s.geodes.size(); ++g)
        std::printf("geode %zu: %zu skeletons\n", g, s.geodes[g].size());
    for (size_t p = 0; p < s.patches.size(); ++p)
        std::printf("patch %zu: file '%s', distance %g, %u geodes, %zu children\n", p, s.patches[p].file.c_str(),
                    s.patches[p].distance, s.patches[p].geodes, s.patches[p].children.size());
    for (size_t l = 0; l < s.levels.size(); ++l)
        std::printf("paged level %zu: range mode %u, %zu patches\n", l, s.levels[l].rangeMode, s.levels[l].patches.size());
    std::printf("own patches: %zu\n", s.ownPatches.size());
    return 0;
}
