// The converter object of the S3M conversion: one object does one conversion
// of a 3D Tiles tileset or an OSGB tile set into S3M/S3MB tiles and a cache
// profile. It holds what the tileset reader, the glTF readers and model
// builders and the drivers share during that conversion.
#pragma once

#include <common/ConversionResult.h>
#include <s3m/GLTFTables.h>
#include <s3m/GLTFTreeNode.h>

#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>
#include <gltf/ByteSpan.h>
#include <gltf/ReadReport.h>
#include <math/KxBoundingSphere.h>
#include <math/KxMatrix4d.h>
#include <model/KxVertexDataPackage.h>

#include <QObject>

#include <cstdint>
#include <vector>

class ConversionProgress;
class KxModelNode;

class S3MBTool : public QObject, public GLTFTables
{
    Q_OBJECT

public:
    explicit S3MBTool(QObject* parent = nullptr);
    ~S3MBTool() override;

    // Selects the FileType text of the cache profiles: "OSGBCacheFile" for a
    // model, else "OSGBFile".
    void SetIsModel(int isModel);

    // An OSGB tile set, described by its XML cache profile, into S3MB tiles
    // below the output folder and the JSON profile "<title>S3M.scp" there,
    // on up to nine workers.
    ConversionResult ConvertOSGBToS3MB(NerqUnicodeString profilePath, NerqUnicodeString outputFolder);

    // Level-of-detail switching by the tile's geometric error (glTF 1.0 road);
    // written directly by the conversion dialog.
    bool mDistanceSwitchMode = false;

    std::vector<GLTFTreeNode*> mRootTiles; // owned, with their subtrees
    GLTFTreeNode* mCurrentTile = nullptr;  // the tile being built; never owns
    std::int32_t mMaxLevel = 0;
    bool mIsPointCloud = false;
    KxMatrix4d mTileTransform;             // root tile being converted by the point-cloud driver
    NerqUnicodeString mExtension;          // "s3m" or "s3mb", without the dot
    NerqPoint3D mPosition;                 // insert position: longitude or easting, latitude or northing, height
    std::int32_t mUpAxis = 1;              // 0 X up, 1 Y up, 2 Z up
    std::int32_t mTilesetUpAxis = 1;       // the tileset's "asset.gltfUpAxis"; each glTF file starts from it
    bool mRefineAdd = false;
    KxMatrix4d mRootTransform;
    bool mNEU = false;
    bool mHasTextures = false;
    KxBoundingSphere mBoundingSphere;      // a radius not greater than 0 stands for 6378137
    bool mIsModel = false;
    // Progress and cancel of the running entry call; null outside one.
    ConversionProgress* mProgress = nullptr;
    std::int32_t mTileCount = 0;
    // What the running conversion did: files written and failed, and why.
    ConversionResult mResult;

    // Reads a tileset.json, and every tileset it names, into mRootTiles
    // (TilesetReader.cpp). False, with the reason in mResult, when the file
    // cannot be read or is not a tileset; a nested tileset that fails adds
    // nothing and the reading of the outer one goes on.
    bool ReadTileset(const NerqUnicodeString& path, GLTFTreeNode* parent, int level);

    // Tileset conversion entry points (TilesetConversion.cpp): a glTF 2.0 or
    // point-cloud tileset into S3M (toS3M) or S3MB tiles, and a glTF 1.0
    // tileset into S3MB tiles. profilePath of the result is the profile written.
    ConversionResult ConvertTilesetToS3M(NerqUnicodeString tilesetPath, NerqUnicodeString outputFolder,
                                         NerqPoint3D position, bool neu, bool toS3M);
    ConversionResult ConvertTilesetV1ToS3MB(NerqUnicodeString tilesetPath, NerqUnicodeString outputFolder,
                                            NerqPoint3D position, bool neu);

    // glTF reading and model building, one b3dm's asset at a time
    // (GLTFReader.cpp, ModelNodeBuilder.cpp, LocalFrameTransform.cpp). What
    // cannot be used goes into the report. The readers return false, adding
    // nothing, when the JSON does not parse, the asset needs an extension
    // they do not read or keeps data in a buffer outside the glb, or not one
    // of its primitives can be built; CESIUM_RTC takes the place of the
    // feature table's centre.
    bool ReadGLTF(GLTF::ByteSpan json, GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node,
                  GLTF::ReadReport& report);
    bool ReadGLTFV1(GLTF::ByteSpan json, GLTF::ByteSpan body, GLTFContent content, KxModelNode& node,
                    GLTF::ReadReport& report);
    // One patch in the node's first paged level from the tables of one
    // asset; false, adding nothing, when not one primitive can be built.
    bool BuildModelNode(GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node, GLTF::ReadReport& report);
    bool BuildModelNodeV1(GLTF::ByteSpan body, const GLTFContent& content, KxModelNode& node,
                          GLTF::ReadReport& report);
    // The tile transforms of `tiles` (own tile first, root last) without the
    // root tile's own: the frame of the tileset's root, which content keeps
    // without NEU. Not finite when the root's transform cannot be inverted.
    KxMatrix4d BelowRoot(const KxMatrix4d& tiles) const { return tiles * mRootTransform.Invert(); }
    // A glTF vertex through the node matrix, the turn of mUpAxis to Z up, the
    // RTC centre and then `tiles`, the tile transforms that lead to the frame
    // wanted.
    KxMatrix4d PlaceContent(const KxMatrix4d& nodeMatrix, const NerqPoint3D& rtc, const KxMatrix4d& tiles) const;
    // Positions (and normals) through the node matrix, the Y-up turn when
    // mUpAxis is 1, the RTC centre and the tile transforms into Earth-centred
    // WGS84, then into the local east-north-up frame of mPosition on the
    // WGS84 ellipsoid.
    void TransformVerticesToLocalFrame(KxVertexDataPackage& vertices, const KxMatrix4d& nodeMatrix,
                                       const GLTFContent& content) const;

private:
    ConversionResult ConvertTileset(const NerqUnicodeString& tilesetPath, const NerqUnicodeString& outputFolder,
                                    const NerqPoint3D& position, bool neu, const char* extension, int glTFVersion);
    // Deletes every root tile's subtree and empties mRootTiles.
    void ClearTiles();
};
