// The translation-rotation-scale test of a node matrix: take it apart, put it
// back together, compare.
#include "NodeMatrix.h"

#include <algorithm>
#include <cmath>

namespace GLTF {

namespace {

using Matrix = std::array<double, 16>;

double determinant(const Matrix& m) {
  const double a = m[0] * m[5] - m[1] * m[4], b = m[0] * m[6] - m[2] * m[4], c = m[0] * m[7] - m[3] * m[4];
  const double d = m[1] * m[6] - m[2] * m[5], e = m[1] * m[7] - m[3] * m[5], f = m[2] * m[7] - m[3] * m[6];
  return -(m[9] * f - m[10] * e + m[11] * d) * m[12] + (m[8] * f - m[10] * c + m[11] * b) * m[13] -
         (m[8] * e - m[9] * c + m[11] * a) * m[14] + (m[8] * d - m[9] * b + m[10] * a) * m[15];
}

// Largest sum of absolute values over the four columns.
double columnNorm(const Matrix& m) {
  double norm = 0;
  for (int column = 0; column < 4; ++column) {
    double sum = 0;
    for (int row = 0; row < 4; ++row) sum += std::fabs(m[4 * column + row]);
    norm = std::max(norm, sum);
  }
  return norm;
}

// The unit quaternion (x, y, z, w) of a column-major 3x3 rotation.
std::array<double, 4> quaternionOf(const std::array<double, 9>& r) {
  std::array<double, 4> q{};
  const double trace = r[0] + r[4] + r[8];
  if (trace > 0) {
    double s = std::sqrt(trace + 1);
    q[3] = s * 0.5;
    s = 0.5 / s;
    q[0] = (r[5] - r[7]) * s;
    q[1] = (r[6] - r[2]) * s;
    q[2] = (r[1] - r[3]) * s;
  } else {
    const int i = r[0] < r[4] ? (r[4] < r[8] ? 2 : 1) : (r[0] < r[8] ? 2 : 0);
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    double s = std::sqrt(r[3 * i + i] - r[3 * j + j] - r[3 * k + k] + 1);
    q[i] = s * 0.5;
    s = 0.5 / s;
    q[3] = (r[3 * j + k] - r[3 * k + j]) * s;
    q[j] = (r[3 * i + j] + r[3 * j + i]) * s;
    q[k] = (r[3 * i + k] + r[3 * k + i]) * s;
  }
  return q;
}

}  // namespace

bool isTrsDecomposable(const std::array<float, 16>& matrix) {
  Matrix m;
  std::copy(matrix.begin(), matrix.end(), m.begin());
  if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
  const double det = determinant(m);
  if (det == 0 || !std::isfinite(det)) return false;

  double scale[3];
  for (int c = 0; c < 3; ++c) scale[c] = std::sqrt(m[4 * c] * m[4 * c] + m[4 * c + 1] * m[4 * c + 1] + m[4 * c + 2] * m[4 * c + 2]);
  if (det < 0) scale[0] = -scale[0];
  std::array<double, 9> rotation;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < 3; ++r) rotation[3 * c + r] = m[4 * c + r] / scale[c];
  }
  const auto [x, y, z, w] = quaternionOf(rotation);

  const Matrix rebuilt = {
      (1 - 2 * (y * y + z * z)) * scale[0], 2 * (x * y + w * z) * scale[0], 2 * (x * z - w * y) * scale[0], 0,
      2 * (x * y - w * z) * scale[1], (1 - 2 * (x * x + z * z)) * scale[1], 2 * (y * z + w * x) * scale[1], 0,
      2 * (x * z + w * y) * scale[2], 2 * (y * z - w * x) * scale[2], (1 - 2 * (x * x + y * y)) * scale[2], 0,
      m[12], m[13], m[14], 1};
  return std::fabs(columnNorm(rebuilt) - columnNorm(m)) < 0.00005;
}

}  // namespace GLTF
