// Projected skeleton vertices into a local east-north-up frame.
#include <s3m/SkeletonLocalFrame.h>

#include <math/KxMathEngine.h>
#include <math/KxVector3d.h>
#include <projection/KxPrjCoordSys.h>

#include <vector>

namespace {

// Added to the height before WGS84ToCesiumCartesian, in the same way RegionVolumeToSphere does.
constexpr double kEquatorialRadius = 6378137.0;
constexpr double kDegreesToRadians = 0.017453292519943295;

} // namespace

// Moves each vertex through the skeleton's matrix and placement, then the origin offset, then the
// projection's Inverse (whose results are read as degrees), then earth-centred coordinates, then
// the inverse of frame. Returns false only when Inverse fails. A missing projection or skeleton
// changes nothing and counts as success.
bool TransformSkeletonProjectedToLocalFrame(const NerqPoint3D& origin, const KxPrjCoordSys* coordSys,
                                            const KxSharedPtr<KxModelSkeleton>& skeleton,
                                            const KxMatrix4d& placement, const KxMatrix4d& frame)
{
    if (!coordSys || !skeleton)
        return true;
    const unsigned int count = skeleton->GetVertexCount();
    const KxMatrix4d toModel = skeleton->GetMatrix() * placement;
    // One call into the projection for the whole mesh, not one per vertex.
    std::vector<NerqPoint3D> points(count);
    for (unsigned int i = 0; i < count; ++i) {
        const KxVector3d v = skeleton->GetVertex(i).MultiplyMatrix(toModel);
        points[i] = NerqPoint3D(v.x + origin.x, v.y + origin.y, v.z + origin.z);
    }
    // An empty skeleton skips the projection call but still has its matrix reset below.
    if (count > 0 && !coordSys->Inverse(points.data(), static_cast<int>(count)))
        return false;
    const KxMatrix4d toFrame = frame.Invert();
    for (unsigned int i = 0; i < count; ++i) {
        const NerqPoint3D& g = points[i];
        const KxVector3d earthCentred = KxMathEngine::WGS84ToCesiumCartesian(
            g.x * kDegreesToRadians, g.y * kDegreesToRadians, g.z + kEquatorialRadius, 1);
        skeleton->SetVertex(i, earthCentred.MultiplyMatrix(toFrame));
    }
    // The vertices already include the skeleton's matrix, so keeping it would apply it twice.
    skeleton->SetMatrix(KxMatrix4d::IDENTITY);
    return true;
}
