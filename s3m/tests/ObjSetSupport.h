// Small Altizure OBJ tile sets for the tests of the OBJ road, and the road
// run on them as the conversion dialog runs it.
#pragma once

#include <s3m/ObjToS3MB.h>

#include <testdata/ObjTileSet.h>

#include <gtest/gtest.h>

#include <string>

namespace objset {

// A set of tilesPerSide² finest tiles in `folder`, eight triangles and a
// 4-pixel texture each; its metadata file is "model.json".
inline testdata::ObjTileSet WriteSet(const std::string& folder, int tilesPerSide)
{
    testdata::ObjTileSetOptions options;
    options.folder = folder;
    options.tilesPerSide = tilesPerSide;
    options.trianglesPerTile = 8;
    options.textureSize = 4;
    testdata::ObjTileSet set;
    std::string error;
    EXPECT_TRUE(testdata::WriteObjTileSet(options, set, error)) << error;
    return set;
}

inline ConversionResult Convert(const std::string& metadata, const std::string& output)
{
    ObjToS3MB converter;
    converter.SetMetadataPath(NerqUnicodeString(metadata.c_str()));
    converter.SetOutputPath(NerqUnicodeString(output.c_str()));
    return converter.Run();
}

} // namespace objset
