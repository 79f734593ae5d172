// The converter of Altizure OBJ tile sets: a folder of OBJ tiles named by
// level and position, with a JSON metadata file giving the UTM zone, the
// placement of the model and the number of tiles, becomes a quadtree of
// S3MB tiles with a cache profile. One converter serves one conversion:
// SetMetadataPath, SetOutputPath, ReadMetadata, Convert, WriteProfile (or
// Run, which does all of them and says how it went).
#pragma once

#include <common/ConversionResult.h>

#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>

#include <cstdint>
#include <vector>

class ConversionProgress;
class KxPrjCoordSys;
class KxModelNode;

// One node of the quadtree, owned by its parent (the root by the converter).
struct ObjTileNode
{
    std::int32_t level = 0;
    std::int32_t x = 0;                  // in finest tiles; the third number of the tile name
    std::int32_t y = 0;                  // in finest tiles; the second number of the tile name
    NerqUnicodeString name;              // the node's OBJ tile, "tile_<level>_<y>_<x>_tex.obj"
    std::vector<ObjTileNode*> children;  // four, or none for a leaf
    KxBoundingBox box;                   // union of what the node's S3MB file holds
};

class ObjToS3MB
{
public:
    // Tile sets larger than this many finest tiles per side are refused.
    static constexpr std::uint32_t kMaxTilesPerSide = 1024;

    ObjToS3MB() = default;
    ~ObjToS3MB();
    ObjToS3MB(const ObjToS3MB&) = delete;
    ObjToS3MB& operator=(const ObjToS3MB&) = delete;

    void SetMetadataPath(const NerqUnicodeString& path) { mMetadataPath = path; }
    void SetOutputPath(const NerqUnicodeString& path) { mOutputPath = path; }

    // Reads the metadata file; false, with the reason in the result, when it
    // cannot be read or describes no usable tile set.
    bool ReadMetadata();
    // Builds the quadtree and writes the S3MB tiles, a node's file before
    // those of its children; refuses to run without readable metadata.
    bool Convert();
    // Writes the cache profile "<metadata title>.scp" into the output folder.
    bool WriteProfile();
    // All three steps; the result the dialog shows.
    ConversionResult Run();
    // What the steps did so far (not yet finished: see ConversionResult::Finish).
    const ConversionResult& GetResult() const { return mResult; }

    static ObjTileNode* MakeTileNode(std::uint32_t level, std::uint32_t x, std::uint32_t y);
    static void FreeTileTree(ObjTileNode* node);

    // Filled by ReadMetadata.
    std::uint32_t mLevels = 0;
    std::uint32_t mTilesPerSide = 0;
    NerqPoint3D mOrigin;        // easting, northing, height in the zone (or longitude, latitude, height)
    std::int32_t mEpsgCode = -1;
    ObjTileNode* mRoot = nullptr;

private:
    void BuildQuadTree(std::uint32_t depth, ObjTileNode* node, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0);
    void GenerateNode(ObjTileNode* node, const KxPrjCoordSys* coordSys);
    bool AddTilePatch(const NerqUnicodeString& tileName, KxModelNode& output, KxBoundingBox& box,
                      const KxPrjCoordSys* coordSys, float& distance, std::uint32_t nodeLevel,
                      const NerqUnicodeString& ownName, const ObjTileNode* linked);
    void Step();

    NerqUnicodeString mMetadataPath;
    NerqUnicodeString mOutputPath;
    bool mMetadataRead = false;
    ConversionProgress* mProgress = nullptr;
    std::int32_t mProgressCount = 0;
    ConversionResult mResult;
};
