// Moves the vertices of one skeleton from a projected coordinate system into
// the local east-north-up frame of the WGS84 ellipsoid at a geographic
// position (the OSGB and OBJ roads to S3MB).
#pragma once

#include <base/NerqPoint.h>
#include <math/KxMatrix4d.h>
#include <model/KxModelSkeleton.h>
#include <model/KxSharedPtr.h>

class KxPrjCoordSys;

// Each vertex v becomes: (v · skeleton matrix · placement) + origin, turned
// into longitude and latitude by the system's Inverse, put in Earth-centred
// coordinates on the WGS84 ellipsoid (z the height above it) and taken into
// `frame` (through its inverse), an Earth-centred frame such as
// EllipsoidLocalFrame gives. The skeleton's own matrix becomes the identity.
// Without a system nothing changes. False, with the skeleton left as it was,
// when a vertex cannot be converted (it lies outside the system's domain).
bool TransformSkeletonProjectedToLocalFrame(const NerqPoint3D& origin, const KxPrjCoordSys* coordSys,
                                            const KxSharedPtr<KxModelSkeleton>& skeleton,
                                            const KxMatrix4d& placement, const KxMatrix4d& frame);
