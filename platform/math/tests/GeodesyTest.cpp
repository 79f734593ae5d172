// Geodesy against independent values: the sphere frame against hand-computed axes, the
// WGS84 conversions against PROJ (EPSG:4979 <-> EPSG:4978).
#include "ExpectNear.h"

#include <math/KxMathEngine.h>
#include <math/KxMatrix4d.h>

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kSphereRadius = 6378137.0;

// The local east-north-up frame on the sphere at a geographic position in degrees.
KxMatrix4d SphereFrame(double lonDeg, double latDeg, double height)
{
    const double lon = lonDeg * kRadiansPerDegree, lat = latDeg * kRadiansPerDegree;
    return KxMatrix4d::RotationXYZ(-lat, lon, 0) *
           KxMatrix4d::Translation(KxMathEngine::SphericalToCartesian(lon, lat, height + kSphereRadius));
}

// Geodetic (lon, lat in degrees, height) to Earth-centred WGS84 coordinates, by PROJ.
class ProjGeocentric
{
public:
    ProjGeocentric()
    {
        PJ* raw = proj_create_crs_to_crs(mContext, "EPSG:4979", "EPSG:4978", nullptr);
        mTransform = proj_normalize_for_visualization(mContext, raw);
        proj_destroy(raw);
    }
    ~ProjGeocentric()
    {
        proj_destroy(mTransform);
        proj_context_destroy(mContext);
    }
    bool Valid() const { return mTransform != nullptr; }
    KxVector3d Forward(double lonDeg, double latDeg, double height) const
    {
        return Apply(PJ_FWD, lonDeg, latDeg, height);
    }
    KxVector3d Inverse(const KxVector3d& p) const { return Apply(PJ_INV, p.x, p.y, p.z); }

private:
    KxVector3d Apply(PJ_DIRECTION direction, double a, double b, double c) const
    {
        const PJ_COORD out = proj_trans(mTransform, direction, proj_coord(a, b, c, 0));
        return KxVector3d(out.xyz.x, out.xyz.y, out.xyz.z);
    }
    PJ_CONTEXT* mContext = proj_context_create();
    PJ* mTransform = nullptr;
};

struct GeodeticCase
{
    const char* name;
    double lonDeg, latDeg, height;
};

const GeodeticCase kGeodeticCases[] = {
    {"origin of both angles", 0, 0, 0},
    {"equator at 90 east", 90, 0, 0},
    {"Beijing", 116.391, 39.907, 50},
    {"southern hemisphere, west", -70.25, -45.5, 1234.5},
    {"date line", 180, 10, -30},
    {"north pole", 0, 90, 0},
    {"south pole", 0, -90, 100},
    {"near the pole", 45, 89.9999, 10},
    {"below the ellipsoid", -120, 60, -400},
    {"satellite height", 10, 20, 400000},
};

} // namespace

TEST(KxMathEngine, SphericalCoordinatesHaveYAsPolarAxis)
{
    struct Case
    {
        const char* name;
        double lon, lat, r;
        KxVector3d point;
    };
    const Case cases[] = {
        {"lon 0, lat 0", 0, 0, kSphereRadius, {0, 0, kSphereRadius}},
        {"lon 90", kHalfPi, 0, kSphereRadius, {kSphereRadius, 0, 0}},
        {"lon -90", -kHalfPi, 0, 2, {-2, 0, 0}},
        {"north pole", 0, kHalfPi, kSphereRadius, {0, kSphereRadius, 0}},
        {"lon -90, lat -45", -kHalfPi, -kHalfPi / 2, 2, {-std::sqrt(2.0), -std::sqrt(2.0), 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KxVector3d p = KxMathEngine::SphericalToCartesian(c.lon, c.lat, c.r);
        ExpectVectorNear(p, c.point, 1e-9);
        ExpectVectorNear(KxMathEngine::CartesianToSphericalD(p), KxVector3d(c.lon, c.lat, c.r), 1e-12);
    }
    EXPECT_EQ(KxMathEngine::CartesianToSphericalD(KxVector3d()), KxVector3d());
}

TEST(KxMathEngine, SphereFrameAxesAreEastNorthUp)
{
    struct Case
    {
        const char* name;
        double lonDeg, latDeg;
        KxVector3d east, north, up;
    };
    // Hand-computed in the Y-polar frame: up is the position's direction, north points
    // toward +Y along the meridian, east completes the right-handed set.
    const Case cases[] = {
        {"lon 0, lat 0", 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"lon 90, lat 0", 90, 0, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"north pole", 0, 90, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"south pole", 0, -90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    const double height = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const KxMatrix4d frame = SphereFrame(c.lonDeg, c.latDeg, height);
        const KxVector3d origin = KxVector3d().MultiplyMatrix(frame);
        ExpectVectorNear(origin, c.up * (kSphereRadius + height), 1e-6);
        ExpectVectorNear(KxVector3d(1, 0, 0).MultiplyMatrix(frame) - origin, c.east, 1e-9);
        ExpectVectorNear(KxVector3d(0, 1, 0).MultiplyMatrix(frame) - origin, c.north, 1e-9);
        ExpectVectorNear(KxVector3d(0, 0, 1).MultiplyMatrix(frame) - origin, c.up, 1e-9);
        // Back into the frame through the inverse.
        ExpectVectorNear(origin.MultiplyMatrix(frame.Invert()), KxVector3d(), 1e-6);
    }
}

TEST(KxMathEngine, TurnedSphereFrameIsEarthCentredWithZPolar)
{
    // frame · transpose(RotationXYZ(0, -π/2, -π/2)) places the tile set in the Z-polar
    // Earth-centred frame of 3D Tiles: the local origin lands at r·(cos φ cos λ, cos φ sin λ, sin φ).
    const double lonDeg = 116.391, latDeg = 39.907, height = 50;
    const KxMatrix4d turn = KxMatrix4d::RotationXYZ(0, -kHalfPi, -kHalfPi).Transpose();
    const KxMatrix4d transform = SphereFrame(lonDeg, latDeg, height) * turn;

    const double lon = lonDeg * kRadiansPerDegree, lat = latDeg * kRadiansPerDegree, r = kSphereRadius + height;
    const KxVector3d up(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
    const KxVector3d origin = KxVector3d().MultiplyMatrix(transform);
    ExpectVectorNear(origin, up * r, 1e-6);
    ExpectVectorNear(KxVector3d(0, 0, 1).MultiplyMatrix(transform) - origin, up, 1e-9);
    // North points toward +Z; east is horizontal (no Z part).
    EXPECT_GT((KxVector3d(0, 1, 0).MultiplyMatrix(transform) - origin).z, 0.0);
    EXPECT_NEAR((KxVector3d(1, 0, 0).MultiplyMatrix(transform) - origin).z, 0.0, 1e-9);
}

TEST(KxMathEngine, WGS84ToCesiumCartesianMatchesProj)
{
    ProjGeocentric proj;
    ASSERT_TRUE(proj.Valid());
    for (const GeodeticCase& c : kGeodeticCases)
    {
        SCOPED_TRACE(c.name);
        const KxVector3d ours = KxMathEngine::WGS84ToCesiumCartesian(
            c.lonDeg * kRadiansPerDegree, c.latDeg * kRadiansPerDegree, c.height + kSphereRadius, 1);
        ExpectVectorNear(ours, proj.Forward(c.lonDeg, c.latDeg, c.height), 1e-6);
    }
}

TEST(KxMathEngine, CartesianToWGS84MatchesProj)
{
    ProjGeocentric proj;
    ASSERT_TRUE(proj.Valid());
    for (const GeodeticCase& c : kGeodeticCases)
    {
        SCOPED_TRACE(c.name);
        const KxVector3d cartesian = proj.Forward(c.lonDeg, c.latDeg, c.height);
        const KxVector3d ours = KxMathEngine::CartesianToWGS84(cartesian, 1);
        const KxVector3d theirs = proj.Inverse(cartesian);
        // On the polar axis the longitude is arbitrary.
        if (std::fabs(c.latDeg) < 90)
        {
            EXPECT_NEAR(ours.x, theirs.x, 1e-9);
            EXPECT_NEAR(ours.x, c.lonDeg, 1e-9);
        }
        // PROJ's closed form drifts by about 0.1 mm at satellite height, so its figures
        // bound ours loosely and the starting position bounds them tightly.
        EXPECT_NEAR(ours.y, theirs.y, 1e-8);
        EXPECT_NEAR(ours.z, theirs.z, 1e-3);
        EXPECT_NEAR(ours.y, c.latDeg, 1e-9);
        EXPECT_NEAR(ours.z, c.height, 1e-6);

        const KxVector3d split = KxMathEngine::CartesianToWGS84(cartesian.x, cartesian.y, cartesian.z, 1);
        EXPECT_EQ(split, ours);
    }
}
