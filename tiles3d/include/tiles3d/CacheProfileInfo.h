// What one 3D Tiles conversion learns from its source description: the frame,
// the extent, one sphere and one root file per tile folder.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqUnicodeString.h>
#include <math/KxBoundingBox.h>
#include <math/KxBoundingSphere.h>
#include <math/KxMatrix4d.h>

#include <vector>

struct CacheProfileInfo
{
    KxMatrix4d frameTransform;                   // local frame to Earth-centred, the root "transform"
    KxBoundingBox geoBox;                        // longitude, latitude, height extent
    KxBoundingSphere boundingSphere;             // around the whole tile set, local frame
    NerqArray<KxBoundingSphere> folderSpheres;   // one per tile folder
    NerqArray<NerqUnicodeString> otherRootFiles; // OSGB profile: names not ending in .osgb
    NerqArray<NerqUnicodeString> osgbRootFiles;  // OSGB profile: root tile of each folder
    NerqArray<NerqUnicodeString> tileFiles;      // S3M/S3MB description: root tile of each folder
    std::vector<KxBoundingBox> tileBoxes;        // S3M/S3MB description: one box per tile file
};

void ClearCacheProfileInfo(CacheProfileInfo& info);
