// An independent reader of the S3M/S3MB model container, written from
// docs/s3mb-container.md alone: it walks every table and sums up what the file
// holds, for tests and for velmor-dump-s3mb, and refuses a file that breaks
// the document's rules (an index past its table or past its skeleton's
// vertices, a patch that is its own descendant, a number that is not finite).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

struct ContainerSummary
{
    struct Texture {
        std::string name;
        std::uint32_t width = 0, height = 0, format = 0, encoding = 0;
        std::vector<unsigned char> image;  // the encoded image file as stored
    };
    struct Skeleton {
        std::string name, material;
        std::uint32_t vertices = 0;       // positions / position dimension
        std::uint32_t featureIds = 0;     // second colours
        std::vector<std::uint32_t> kinds; // primitive kind of each index package
        std::uint64_t indices = 0;        // over all index packages
        std::array<double, 16> matrix{};  // the skeleton's own matrix, row by row
        std::uint16_t dimension = 0;      // of the positions
        std::vector<float> positions;     // vertices × dimension values
    };
    struct Material {
        std::array<double, 4> ambient{}, diffuse{}, specular{}, emissive{};  // R, G, B, A
        bool transparent = false;
    };
    struct Patch { std::string file; float distance = 0; std::uint32_t geodes = 0; std::vector<std::uint32_t> children; };
    struct Level { std::uint32_t rangeMode = 0; std::vector<std::uint32_t> patches; };

    std::uint32_t version = 0;
    std::vector<Texture> textures;
    std::vector<std::string> materials;
    std::vector<Material> materialColours;  // one per material, in the same order
    std::vector<Skeleton> skeletons;
    std::vector<std::vector<std::uint32_t>> geodes;  // skeleton indices of each geode
    std::vector<std::array<double, 16>> geodePositions;  // each geode's matrix, row by row
    std::vector<Patch> patches;
    std::vector<Level> levels;
    std::vector<std::uint32_t> ownPatches;
};

// False with a message when the file is not a complete, sound container.
bool ReadContainerSummary(const std::string& path, ContainerSummary& summary, std::string& error);

} // namespace testdata
