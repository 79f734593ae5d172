// The converters the data-conversion dialog can start, one callable per kind of
// conversion. The dialog calls them through this table so that a test can put
// recording stand-ins in their place; DefaultConverters binds the real ones.
#pragma once

#include <common/ConversionResult.h>

#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>

#include <functional>

// source, output folder
using PathConverter = std::function<ConversionResult(const NerqUnicodeString&, const NerqUnicodeString&)>;
// source tileset, output folder, insert point, ellipsoid flag, and one switch
// of the road (see the members below)
using TilesetConverter = std::function<ConversionResult(const NerqUnicodeString&, const NerqUnicodeString&,
                                                        const NerqPoint3D&, bool, bool)>;

struct ConverterTable
{
    // Into 3D Tiles
    PathConverter osgbTo3DTiles;
    PathConverter s3mbTo3DTiles;
    PathConverter osgbToPnts;
    // Into S3MB tiles
    PathConverter osgbToS3MB;
    TilesetConverter tilesetToS3MB;   // switch: the data type is "Model"
    TilesetConverter tilesetV1ToS3MB; // switch: level-of-detail switching by distance
    PathConverter objToS3MB;          // source: the tile set's metadata file
};

// The table of the converters linked into the program.
ConverterTable DefaultConverters();
