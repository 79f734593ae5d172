/*
 * Tests SetUpTilesetFrame, which turns a profile position and tile box into a frame transform, a
 * geographic region and a bounding sphere. Results are checked against PROJ's earth-centred
 * coordinates, against a spherical model worked out by hand, and against projected profiles. The
 * tests share export globals (ProjectedPositionOffset, TilesetFrameMatrix, ProfileCoordSys,
 * UseWGS84Ellipsoid), which the fixture resets after each test. Matrices are applied to row
 * vectors, so the translation sits in row 3. BoxToBoundingSphere and the unpacking of texture-tile
 * numbers are tested on their own.
 */
#include <tiles3d/ExportGlobals.h>
#include <tiles3d/TilesetFrame.h>

#include <projection/KxPrjCoordSys.h>

#include "ProjEcef.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct FrameTest : ::testing::Test
{
    // Resets the shared globals so that a coordinate system or offset set in one test does not
    // leak into the next.
    void TearDown() override
    {
        ClearExportGlobals();
        UseWGS84Ellipsoid = false;
    }
};

KxVector3d ProjPoint(double lon, double lat, double height)
{
    const std::array<double, 3> p = ProjEcef(lon, lat, height);
    return KxVector3d(p[0], p[1], p[2]);
}

// Multiplies the point as a row vector; this is why the equator test reads the translation from
// f[3].
KxVector3d Apply(const KxMatrix4d& m, const KxVector3d& p)
{
    return p.MultiplyMatrix(m);
}

TEST_F(FrameTest, EllipsoidFramePlacesTheOriginWherePROJDoes)
{
    for (const NerqPoint3D where : {NerqPoint3D(116.3, 39.9, 50.0), NerqPoint3D(0, 0, 0), NerqPoint3D(-70.5, -33.4, 900)}) {
        CacheProfileInfo info;
        NerqPoint3D position = where;
        // The final true is the mode compared with PROJ here; the sphere test below passes false.
        SetUpTilesetFrame(info, ProjectedPositionOffset, position,
                          KxBoundingBox(KxVector3d(-10, -10, 0), KxVector3d(10, 10, 20)), nullptr,
                          TilesetFrameMatrix, true);
        const KxVector3d expected = ProjPoint(where.x, where.y, where.z);
        const KxVector3d origin = Apply(info.frameTransform, KxVector3d());
        // Within a millimetre of PROJ's position at all three places, including the southern and
        // western hemispheres.
        EXPECT_NEAR((origin - expected).Length(), 0.0, 1e-3) << where.x << "," << where.y;
        // Up is the ellipsoid normal: one metre up is PROJ's position one metre higher.
        const KxVector3d up = Apply(info.frameTransform, KxVector3d(0, 0, 1));
        EXPECT_NEAR((up - ProjPoint(where.x, where.y, where.z + 1)).Length(), 0.0, 1e-3);
        // The region holds the position, in degrees.
        EXPECT_LE(info.geoBox.GetMin().x, where.x);
        EXPECT_GE(info.geoBox.GetMax().x, where.x);
    }
}

TEST_F(FrameTest, EquatorFrameAxes)
{
    CacheProfileInfo info;
    NerqPoint3D position(0, 0, 0);
    SetUpTilesetFrame(info, ProjectedPositionOffset, position, KxBoundingBox(), nullptr, TilesetFrameMatrix, true);
    const KxMatrix4d& f = info.frameTransform;
    // At longitude 0, latitude 0, local east is the earth-centred Y axis, north is Z and up is X,
    // each a unit row of the matrix.
    EXPECT_NEAR(f[0][1], 1.0, 1e-12); // east
    EXPECT_NEAR(f[1][2], 1.0, 1e-12); // north
    EXPECT_NEAR(f[2][0], 1.0, 1e-12); // up
    // The origin lies on the X axis at 6378137 m, the equatorial radius, since the height is 0.
    EXPECT_NEAR(f[3][0], 6378137.0, 1e-6);
}

TEST_F(FrameTest, SpherePlacementIsTheSphericalPositionInEarthCentredAxes)
{
    const double lon = 116.3, lat = 39.9, height = 50.0;
    CacheProfileInfo info;
    NerqPoint3D position(lon, lat, height);
    SetUpTilesetFrame(info, ProjectedPositionOffset, position, KxBoundingBox(KxVector3d(-10, -10, 0), KxVector3d(10, 10, 20)),
                      nullptr, TilesetFrameMatrix, false);
    // By hand: radius 6378137 + h, Z polar.
    const double r = 6378137.0 + height, l = lon * M_PI / 180, p = lat * M_PI / 180;
    const KxVector3d expected(r * std::cos(p) * std::cos(l), r * std::cos(p) * std::sin(l), r * std::sin(p));
    EXPECT_NEAR((Apply(info.frameTransform, KxVector3d()) - expected).Length(), 0.0, 1e-6);
    // The region is in radians with the radius taken off the heights.
    EXPECT_NEAR(info.geoBox.GetMin().x, l, 1e-5);
    // The box heights run from 0 to 20, so their middle, 10, lies above the 50 m position: 60.
    EXPECT_NEAR(0.5 * (info.geoBox.GetMin().z + info.geoBox.GetMax().z), height + 10, 1.0);
    // The box is 20 by 20 by 20 with diagonal sqrt(1200), about 34.64, so the enclosing sphere's
    // radius is half that, about 17.32.
    EXPECT_NEAR(info.boundingSphere.GetRadius(), std::sqrt(1200.0) / 2, 1e-9);
}

TEST_F(FrameTest, BoxSphereWithoutCoordinateSystem)
{
    KxBoundingBox box(KxVector3d(-10, -10, 0), KxVector3d(10, 10, 20));
    KxBoundingSphere sphere;
    BoxToBoundingSphere(box, sphere);
    EXPECT_EQ(sphere.GetCenter(), KxVector3d(0, 0, 10));
    // Centre at the box middle (0, 0, 10); the radius sqrt(300) equals the half-diagonal
    // sqrt(1200)/2.
    EXPECT_NEAR(sphere.GetRadius(), 17.320508075688775, 1e-12);
}

TEST_F(FrameTest, ProjectedProfileVolumesEncloseTheirTiles)
{
    // Runs once with and once without the WGS84 ellipsoid, so both frame kinds must enclose the
    // tiles.
    for (const bool wgs84 : {false, true}) {
        UseWGS84Ellipsoid = wgs84;
        ProfileCoordSys = new KxPrjCoordSys(4547);
        CacheProfileInfo info;
        // Projected metres: the frame set-up moves them into ProjectedPositionOffset and leaves a
        // geographic position behind.
        NerqPoint3D position(500000.0, 4000000.0, 50.0); // projected: becomes the offset
        const KxBoundingBox tiles(KxVector3d(-300, -200, -5), KxVector3d(300, 200, 60));
        SetUpTilesetFrame(info, ProjectedPositionOffset, position, tiles, ProfileCoordSys, TilesetFrameMatrix, wgs84);
        EXPECT_EQ(ProjectedPositionOffset, KxVector3d(500000.0, 4000000.0, 50.0));
        EXPECT_TRUE(IsGeographicPosition(position));
        // Every corner of the tile box, in the content's own coordinates, is inside.
        const KxVector3d c = info.boundingSphere.GetCenter();
        for (int corner = 0; corner < 8; ++corner) {
            // The three low bits of corner choose min or max on x, y and z: corner 5 is (300,
            // -200, 60).
            const KxVector3d p(corner & 1 ? 300 : -300, corner & 2 ? 200 : -200, corner & 4 ? 60 : -5);
            EXPECT_LE((p - c).Length(), info.boundingSphere.GetRadius() + 1e-6);
        }
        // Cleared inside the loop so that the second round starts without the first round's
        // coordinate system and offset.
        ClearExportGlobals();
    }
}

TEST_F(FrameTest, GeographicPositionWithCoordinateSystemKeepsItself)
{
    ProfileCoordSys = new KxPrjCoordSys(4547);
    CacheProfileInfo info;
    NerqPoint3D position(116.3, 39.9, 50);
    SetUpTilesetFrame(info, ProjectedPositionOffset, position, KxBoundingBox(), ProfileCoordSys, TilesetFrameMatrix, false);
    EXPECT_EQ(position, NerqPoint3D(116.3, 39.9, 50));
    // The offset receives the projected easting of the geographic position, which lies well above
    // 100000 m.
    EXPECT_GT(ProjectedPositionOffset.x, 100000.0);
    // The bounds are inclusive: 180 and -90 still count as geographic, while 180.0001 does not.
    EXPECT_TRUE(IsGeographicPosition(NerqPoint3D(180, -90, 0)));
    EXPECT_FALSE(IsGeographicPosition(NerqPoint3D(180.0001, 0, 0)));
}

TEST(UnpackTextureTile, DecodesLevelColumnAndRow)
{
    // w packs level times 65536 plus column times 256 plus row. The first case is level 2, column
    // 3, row 5, with scale 1/2^2 = 0.25. 258 is column 1, row 2 at level 0, scale 1. Zero and
    // negative w leave the -1 starting values untouched.
    struct Case { float w; float column, row, scale; };
    const Case cases[] = {
        {65536.0f * 2 + 256 * 3 + 5, 3, 5, 0.25f},
        {258, 1, 2, 1},
        {0, -1, -1, -1},
        {-5, -1, -1, -1},
    };
    for (const Case& c : cases) {
        float column = -1, row = -1, scale = -1;
        UnpackTextureTile(c.w, column, row, scale);
        EXPECT_EQ(column, c.column) << c.w;
        EXPECT_EQ(row, c.row) << c.w;
        EXPECT_EQ(scale, c.scale) << c.w;
    }
}

} // namespace
