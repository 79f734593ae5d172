// glTF allows a node matrix only when it is a translation, a rotation and a
// scale in that order (no shear, no projection, no zero scale).
#pragma once

#include <array>

namespace GLTF {

// True when the column-major matrix splits into translation, rotation and
// scale: taken apart into those three and put back together, it must come
// back within 0.00005 in the largest column sum of absolute values.
bool isTrsDecomposable(const std::array<float, 16>& matrix);

}  // namespace GLTF
