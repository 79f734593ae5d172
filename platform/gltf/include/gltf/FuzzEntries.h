// Entries for a fuzzing harness (libFuzzer's LLVMFuzzerTestOneInput shape):
// each runs one container reader over arbitrary bytes and returns 0. A
// harness only has to forward its input.
#pragma once

#include <cstddef>
#include <cstdint>

namespace GLTF {

int fuzzReadGLB(const std::uint8_t* data, std::size_t size);
// The b3dm, then the glb inside it, then the glb's JSON.
int fuzzReadB3DM(const std::uint8_t* data, std::size_t size);
int fuzzReadPnts(const std::uint8_t* data, std::size_t size);

}  // namespace GLTF
