// glTF vertices into the local east-north-up frame of the insert position on
// the WGS84 ellipsoid: the frame a 3D Tiles "transform" of the export puts
// back, so that vertices return to where they came from.
#include <s3m/S3MBTool.h>

#include <s3m/TileVolumes.h>

#include <common/LocalBoxBounds.h>

#include <cmath>

namespace {

// glTF's Y up turned to the Z up of Earth-centred coordinates: (x, y, z)
// becomes (x, −z, y).
const KxMatrix4d kYUpToZUp(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
// X up turned to Z up: (x, y, z) becomes (−z, y, x).
const KxMatrix4d kXUpToZUp(0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1);

} // namespace

KxMatrix4d S3MBTool::PlaceContent(const KxMatrix4d& nodeMatrix, const NerqPoint3D& rtc, const KxMatrix4d& tiles) const
{
    return nodeMatrix * (mUpAxis == 1 ? kYUpToZUp : mUpAxis == 0 ? kXUpToZUp : KxMatrix4d()) *
           KxMatrix4d::Translation(rtc.x, rtc.y, rtc.z) * tiles;
}

void S3MBTool::TransformVerticesToLocalFrame(KxVertexDataPackage& vertices, const KxMatrix4d& nodeMatrix,
                                             const GLTFContent& content) const
{
    // Node matrices first, then the up turn, the RTC centre and the tile
    // transforms: the content's place in Earth-centred WGS84 coordinates;
    // then into the frame, a turn and a shift of those coordinates.
    const KxMatrix4d place =
        PlaceContent(nodeMatrix, content.rtcCenter, content.tileMatrix) * EllipsoidLocalFrame(mPosition).Invert();
    // Normals take the inverse transpose of the linear part.
    const KxMatrix4d normalMatrix = place.Extract3x3Matrix().Invert().Transpose();
    const bool normals = vertices.GetNormalCount() == vertices.GetVertexCount() && IsFiniteMatrix(normalMatrix) &&
                         vertices.m_nNormalDimension == 3;
    for (unsigned int i = 0; i < vertices.GetVertexCount(); ++i) {
        vertices.SetPosition(i, vertices.GetPosition(i).MultiplyMatrix(place));
        if (!normals)
            continue;
        float* n = &vertices.m_Normals[std::size_t(i) * 3];
        KxVector3d normal = KxVector3d(n[0], n[1], n[2]).MultiplyMatrix(normalMatrix);
        if (normal.Normalize() == 0.0)
            continue;
        n[0] = static_cast<float>(normal.x);
        n[1] = static_cast<float>(normal.y);
        n[2] = static_cast<float>(normal.z);
    }
}
