// glTF allows a node matrix only when it is a translation, a rotation and a
// scale in that order (no shear, no projection, no zero scale).
#pragma once

#include <array>

namespace GLTF {

// True when the column-major matrix splits into translation, rotation and
// scale: the bottom row is (0, 0, 0, 1) and the columns of the upper 3x3 are
// of non-zero length and orthogonal within a small tolerance, whatever the
// translation.
bool isTrsDecomposable(const std::array<float, 16>& matrix);

}  // namespace GLTF
