// The cache profiles of a 3D Tiles tileset converted into S3M or S3MB tiles:
// the XML tilesetS3M.scp and the JSON tilesetS3MB.scp in the output folder.
// Both report whether the file was written; a failure is also logged.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqPoint.h>
#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>
#include <math/KxBoundingSphere.h>

#include <utility>
#include <vector>

class S3MBTool;

using FileSphereList = std::vector<std::pair<NerqUnicodeString, KxBoundingSphere>>;

// The namespace of the XML profiles' qrl: elements.
extern const char* const kProfileNamespace;
// "tilesetS3M.scp" and "tilesetS3MB.scp".
extern const char* const kTilesetS3MProfileName;
extern const char* const kTilesetS3MBProfileName;

// XML profile of model tiles: FileType from the tool's mIsModel, RenderMode
// from mHasTextures, heights from the union box, the cube around the union
// sphere, and one entry per root file with its sphere. False (and logged)
// when a number is not finite or the file cannot be written.
bool WriteTilesetS3MProfile(const S3MBTool& tool, const NerqPoint3D& position, const KxBoundingBox& unionBox,
                            const KxBoundingSphere& unionSphere, const FileSphereList& fileSpheres,
                            const NerqUnicodeString& outputFolder);

// JSON profile: asset, FileType/RenderMode/TileSplitType extensions, the
// position, geographic bounds of the union box, the root files with their
// boxes, and LOD type 1 when the tool's mRefineAdd is set. False (and logged)
// when it cannot be written.
bool WriteTilesetS3MBProfile(const S3MBTool& tool, const NerqPoint3D& position, const KxBoundingBox& unionBox,
                             const NERQ::NerqArray<NerqUnicodeString>& files, const std::vector<KxBoundingBox>& boxes,
                             const NerqUnicodeString& outputFolder);

// Profile of point-cloud tiles: XML with the point-cloud settings and the
// geographic bounds of the union sphere's cube; for S3MB (toS3M false) the
// same carried into a JSON profile of data type 3.
bool WritePointCloudProfile(const S3MBTool& tool, const NerqPoint3D& position, const KxBoundingBox& unionBox,
                            const KxBoundingSphere& unionSphere, const FileSphereList& fileSpheres,
                            const NerqUnicodeString& outputFolder, bool toS3M);

// Records a profile that could not be saved ("ToConfigFile failed!!!").
void LogProfileSaveFailure(const NerqUnicodeString& path, int line);
