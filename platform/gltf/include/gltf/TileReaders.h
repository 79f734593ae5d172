// Reading the 3D Tiles tile containers that hold models and points: b3dm
// (feature table, batch table, embedded glb) and pnts (feature table with
// per-point positions, colours and normals). Header lengths are checked
// against the bytes held, in 64-bit arithmetic, before anything is read or
// allocated. Batch tables are skipped. b3dm files with the 20- or 24-byte
// header of early writers are read too, with a warning naming the form.
#pragma once

#include <gltf/ByteSpan.h>
#include <gltf/ReadReport.h>

#include <array>
#include <cstdint>
#include <vector>

namespace GLTF {

struct B3DMContent {
  ByteSpan glb;  // the embedded binary glTF, to the end of the b3dm
  bool hasRtcCenter = false;
  std::array<double, 3> rtcCenter{{0.0, 0.0, 0.0}};  // "RTC_CENTER", or zero
  ReadReport report;
};

// The glb is empty when the file was refused (report.errors says why).
B3DMContent readB3DM(ByteSpan bytes);

struct PntsContent {
  std::uint32_t pointCount = 0;
  // x, y, z per point, relative to rtcCenter; quantized positions come out
  // decoded, relative to the quantized volume's offset, which rtcCenter then
  // includes.
  std::vector<float> positions;
  // R, G, B, A per point, when the file has colours (RGBA, RGB, RGB565 or
  // one CONSTANT_RGBA for all).
  std::vector<unsigned char> colors;
  // x, y, z per point, when the file has "NORMAL".
  std::vector<float> normals;
  bool hasRtcCenter = false;  // "RTC_CENTER" was given
  std::array<double, 3> rtcCenter{{0.0, 0.0, 0.0}};  // "RTC_CENTER" plus the quantized volume's offset
  ReadReport report;
};

// No points (pointCount 0) when the file was refused or holds none.
PntsContent readPnts(ByteSpan bytes);

}  // namespace GLTF
