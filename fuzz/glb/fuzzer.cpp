// The glb container reader of the glTF layer.
#include <gltf/FuzzEntries.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return GLTF::fuzzReadGLB(data, size);
}
