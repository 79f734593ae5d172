// The translation-rotation-scale test of a node matrix: the upper 3x3 must be
// a rotation times a scale (columns orthogonal, none of zero length) and the
// bottom row must be (0, 0, 0, 1).
#include "NodeMatrix.h"

#include <cmath>

namespace GLTF {

namespace {

// Columns may lean towards each other by this much (cosine of their angle):
// float matrices built from rotations are orthogonal only to a few ulps.
constexpr double orthogonalityTolerance = 1e-4;

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

bool isTrsDecomposable(const std::array<float, 16>& matrix) {
  if (matrix[3] != 0 || matrix[7] != 0 || matrix[11] != 0 || matrix[15] != 1) return false;
  double columns[3][3];
  double lengths[3];
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) columns[c][r] = matrix[4 * c + r];
    lengths[c] = std::sqrt(dot(columns[c], columns[c]));
    if (!(lengths[c] > 0) || !std::isfinite(lengths[c])) return false;
  }
  // A translation says nothing about shear, so only the 3x3 part is weighed;
  // a mirror (negative determinant) is a rotation times a negative scale.
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      if (std::fabs(dot(columns[a], columns[b])) > orthogonalityTolerance * lengths[a] * lengths[b]) return false;
    }
  }
  return true;
}

}  // namespace GLTF
