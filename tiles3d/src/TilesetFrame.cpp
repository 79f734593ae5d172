// Tileset frame, bounding spheres and the packed texture-tile decoder.
#include <tiles3d/TilesetFrame.h>

#include <tiles3d/ExportGlobals.h>

#include <common/LocalBoxBounds.h>
#include <math/KxMathEngine.h>
#include <projection/KxPrjCoordSys.h>

#include <cmath>

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kEquatorialRadius = 6378137.0;
constexpr double kHalfPi = 1.5707963267948966;

// The height is added to the radius, so r is a distance from the centre. Both conversions take
// radians.
KxVector3d GeographicToCartesian(double lonDegrees, double latDegrees, double height, bool useWGS84)
{
    const double lon = lonDegrees * kDegreesToRadians;
    const double lat = latDegrees * kDegreesToRadians;
    const double r = height + kEquatorialRadius;
    return useWGS84 ? KxMathEngine::WGS84ToCesiumCartesian(lon, lat, r, 1)
                    : KxMathEngine::SphericalToCartesian(lon, lat, r);
}

} // namespace

void SetUpTilesetFrame(CacheProfileInfo& info, KxVector3d& offset, NerqPoint3D& position, KxBoundingBox box,
                       KxPrjCoordSys* coordSys, KxMatrix4d& frame, bool useWGS84)
{
    if (coordSys) {
        NerqPoint3D copy = position;
        // A geographic position is projected to give the offset. A projected one becomes the
        // offset and is unprojected, so in both cases position ends up geographic. Without a
        // system, neither offset nor position changes.
        if (IsGeographicPosition(position)) {
            coordSys->Forward(&copy, 1);
            offset = KxVector3d(copy.x, copy.y, copy.z);
        } else {
            offset = KxVector3d(position.x, position.y, position.z);
            coordSys->Inverse(&copy, 1);
            position = copy;
        }
    }

    // On the sphere the frame is Y polar; the transform turns it to Z polar.
    KxMatrix4d g;
    if (useWGS84) {
        frame = EllipsoidLocalFrame(position);
    } else {
        frame = SphereLocalFrame(position);
        g = KxMatrix4d::RotationXYZ(0.0, -kHalfPi, -kHalfPi);
    }
    info.frameTransform = frame * g.Transpose();

    // BoxToBoundingSphere ignores its matrix argument.
    BoxToBoundingSphere(box, info.boundingSphere, KxMatrix4d::IDENTITY);

    const KxVector3d center = info.boundingSphere.GetCenter();
    // The ends of the sphere's diagonal, radius/√2 out on every axis (radius 100 gives 70.71), are
    // taken through frame to geographic coordinates to form geoBox.
    const double d = info.boundingSphere.GetRadius() / std::sqrt(2.0);
    KxVector3d upper = KxVector3d(center.x + d, center.y + d, center.z + d).MultiplyMatrix(frame);
    KxVector3d lower = KxVector3d(center.x - d, center.y - d, center.z - d).MultiplyMatrix(frame);
    if (useWGS84) {
        upper = KxMathEngine::CartesianToWGS84(upper, 1);
        lower = KxMathEngine::CartesianToWGS84(lower, 1);
    } else {
        upper = KxMathEngine::CartesianToSphericalD(upper);
        lower = KxMathEngine::CartesianToSphericalD(lower);
        // The spherical z is a distance from the centre; removing the radius turns it back into a
        // height, undoing GeographicToCartesian.
        upper.z -= kEquatorialRadius;
        lower.z -= kEquatorialRadius;
    }
    info.geoBox = KxBoundingBox(lower, upper);
}

void BoxToBoundingSphere(KxBoundingBox& box, KxBoundingSphere& sphere, KxMatrix4d)
{
    // Without a coordinate system, or with an empty box, the sphere encloses the box unchanged.
    if (ProfileCoordSys && !box.IsEmpty()) {
        // The eight corners, unprojected and taken into the local frame, joined
        // with the box itself: tile content keeps the source's own coordinates.
        const KxMatrix4d toLocal = TilesetFrameMatrix.Invert();
        KxBoundingBox both = box;
        const KxVector3d& mn = box.GetMin();
        const KxVector3d& mx = box.GetMax();
        // Bits 0, 1 and 2 choose max or min for x, y and z, so 0 to 7 visits each corner once;
        // corner 5 is (max x, min y, max z).
        for (int corner = 0; corner < 8; ++corner) {
            NerqPoint3D p((corner & 1 ? mx.x : mn.x) + ProjectedPositionOffset.x,
                          (corner & 2 ? mx.y : mn.y) + ProjectedPositionOffset.y,
                          (corner & 4 ? mx.z : mn.z) + ProjectedPositionOffset.z);
            // Corners that cannot be unprojected or that give non-finite points are skipped; the
            // original box is always kept.
            if (!ProfileCoordSys->Inverse(&p, 1))
                continue;
            const KxVector3d local = GeographicToCartesian(p.x, p.y, p.z, UseWGS84Ellipsoid).MultiplyMatrix(toLocal);
            if (std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z))
                both.Merge(local);
        }
        // The caller's box is widened in place.
        box = both;
    }
    sphere = KxBoundingSphere(box);
}

void UnpackTextureTile(float w, float& column, float& row, float& scale)
{
    // A non-positive w leaves the outputs as the caller set them.
    if (w <= 0.0f)
        return;
    // w holds base-256 digits: w = row + 256·(column + 256·level). For w = 65793, q = 257, level =
    // 1, row = 1, column = 1 and scale = 0.5.
    const float q = std::floor(w / 256.0f);
    const float level = std::floor(q / 256.0f);
    row = w - 256.0f * q;
    column = q - 256.0f * level;
    scale = static_cast<float>(1.0 / std::pow(2.0, static_cast<double>(level)));
}
