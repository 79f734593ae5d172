// Small image files of many pixels: a PNG or JPEG file of 2 x 2 pixels whose
// header claims another size, each otherwise well formed, as a careless or
// hostile writer leaves them; and a TGA file that holds a large image of one
// colour in a few bytes a row, as a real file may.
#pragma once

#include <cstdint>
#include <vector>

namespace testdata {

// A PNG file whose header claims width x height, its checksum made good.
std::vector<unsigned char> PngFileClaiming(std::uint32_t width, std::uint32_t height);

// A baseline JPEG file whose frame header claims width x height.
std::vector<unsigned char> JpegFileClaiming(unsigned width, unsigned height);

// A run-length coded TGA file of width x height pixels of one colour.
std::vector<unsigned char> OneColourTgaFile(unsigned width, unsigned height);

} // namespace testdata
