// The b3dm container reader of the glTF layer.
#include <gltf/FuzzEntries.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return GLTF::fuzzReadB3DM(data, size);
}
