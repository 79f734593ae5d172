// The tile set's frame on the globe and the bounding spheres of its tiles in
// that frame.
#pragma once

#include <tiles3d/CacheProfileInfo.h>

#include <base/NerqPoint.h>
#include <common/LocalBoxBounds.h>
#include <math/KxVector3d.h>

class KxPrjCoordSys;

// Computes the frame from the position (geographic, or projected when a
// coordinate system is given), fills info's frameTransform, boundingSphere and
// geoBox, and sets offset and frame (always ProjectedPositionOffset and
// TilesetFrameMatrix).
void SetUpTilesetFrame(CacheProfileInfo& info, KxVector3d& offset, NerqPoint3D& position, KxBoundingBox box,
                       KxPrjCoordSys* coordSys, KxMatrix4d& frame, bool useWGS84);

// The sphere of a source tile box in the tile set's local frame. With a
// projected coordinate system the box is also carried through the globe into
// the frame, and the sphere holds both, so it always encloses the content,
// whose coordinates are the box's own. The box is overwritten with the box the
// sphere was made from.
void BoxToBoundingSphere(KxBoundingBox& box, KxBoundingSphere& sphere, KxMatrix4d matrix = KxMatrix4d());

// Decodes w = level * 65536 + column * 256 + row into the column, the row and
// the scale 1 / 2^level; w <= 0 leaves the outputs untouched.
void UnpackTextureTile(float w, float& column, float& row, float& scale);
