// An independent reader of 3D Tiles contents (b3dm, pnts and binary glTF),
// written from the published 3D Tiles 1.0 and glTF 2.0 formats alone, sharing
// no code with the program's writers or readers: every header field, length
// and offset is checked against the bytes held, the feature and batch tables
// and the glTF JSON are parsed, every buffer view and accessor is checked
// against the binary chunk, and attributes and indices against what glTF asks
// of them (their types, the bounds of positions, no stride for indices).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

// What a content names outside itself (images kept in files beside it).
struct ContentLinks
{
    std::vector<std::string> uris;
};

struct PointCloud
{
    std::uint32_t count = 0;
    // x, y, z per point in the tile's frame: RTC_CENTER and the quantized
    // volume already applied.
    std::vector<double> positions;
    // R, G, B, A per point when the file gives colours (RGBA, RGB, RGB565 or
    // CONSTANT_RGBA); empty otherwise.
    std::vector<unsigned char> colours;
};

// Whether the tables of a b3dm or pnts must start on 8-byte boundaries, as
// 3D Tiles 1.0 asks; some public sample files were written before it did.
enum class TableAlignment { Required, NotRequired };

// Each is false with the reason when the bytes are not a sound file of their kind.
bool CheckGlb(const std::string& bytes, ContentLinks& links, std::string& error);
bool CheckB3dm(const std::string& bytes, ContentLinks& links, std::string& error);
bool ReadPnts(const std::string& bytes, PointCloud& points, std::string& error,
              TableAlignment alignment = TableAlignment::Required);

} // namespace testdata
