// Scene-graph images to texture data: every pixel format a tile may carry,
// DXT1/3/5 blocks included, decoded to R,G,B or R,G,B,A rows, top row first.
#pragma once

#include <model/KxTextureData.h>

#include <osg/Image>

bool OsgImageToTextureData(const osg::Image& image, KxTextureData& data);

// Decodes DXT1, DXT3 or DXT5 blocks (by GL format) of a width × height image
// into R,G,B,A rows in block order (the first row of blocks first). False when
// the format is not one of those or the data are too short.
bool DecodeDxt(unsigned int format, int width, int height, const unsigned char* blocks, size_t size,
               std::vector<unsigned char>& rgba);
