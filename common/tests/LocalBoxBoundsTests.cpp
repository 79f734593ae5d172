// The geographic bounds of a local box come from all eight corners.
#include <common/LocalBoxBounds.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kRadius = 6378137.0;
constexpr double kPi = 3.14159265358979323846;

KxBoundingBox Box(KxVector3d min, KxVector3d max)
{
    KxBoundingBox box;
    box.SetMin(min);
    box.SetMax(max);
    return box;
}

double Degrees(double radians) { return radians * 180.0 / kPi; }

TEST(LocalBoxBoundsTest, GeographicPositionIncludesItsEdges)
{
    struct Case { NerqPoint3D position; bool geographic; };
    const Case cases[] = {
        {{180.0, 90.0, 0.0}, true},   {{-180.0, -90.0, 0.0}, true}, {{116.5, 39.9, 50.0}, true},
        {{180.0001, 0.0, 0.0}, false}, {{0.0, -90.5, 0.0}, false}, {{500000.0, 4400000.0, 0.0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGeographicPosition(c.position), c.geographic) << c.position.x << ", " << c.position.y;
}

// At longitude 0, latitude 0 east is +x, north +y and up +z of the local frame.
// The widest corners of a box 2 km wide and 1 km high are those on the ground:
// longitude atan(1000 / R), latitude atan(1000 / sqrt(1000² + R²)).
TEST(LocalBoxBoundsTest, BoxAtTheOriginMatchesHandComputation)
{
    const KxMatrix4d frame = SphereLocalFrame(NerqPoint3D(0.0, 0.0, 0.0));
    const NerqRect2D bounds = GeoBoundsOfLocalBox(Box({-1000, -1000, 0}, {1000, 1000, 1000}), frame);
    const double lonSpan = Degrees(std::atan(1000.0 / kRadius));
    const double latSpan = Degrees(std::atan(1000.0 / std::sqrt(1000.0 * 1000.0 + kRadius * kRadius)));
    EXPECT_NEAR(bounds.left, -lonSpan, 1e-12);
    EXPECT_NEAR(bounds.right, lonSpan, 1e-12);
    EXPECT_NEAR(bounds.bottom, -latSpan, 1e-12);
    EXPECT_NEAR(bounds.top, latSpan, 1e-12);

    double low = 0.0, high = 0.0;
    HeightRangeOfLocalBox(Box({-1000, -1000, 0}, {1000, 1000, 1000}), frame, low, high);
    EXPECT_NEAR(low, std::sqrt(2.0 * 1000.0 * 1000.0 + kRadius * kRadius) - kRadius, 1e-6);
    EXPECT_NEAR(high, std::sqrt(2.0 * 1000.0 * 1000.0 + (kRadius + 1000.0) * (kRadius + 1000.0)) - kRadius, 1e-6);
}

// A tall, thin box: its minimum and maximum corners lie on one meridian, but
// the other corners reach east and west of it. Two corners miss that.
TEST(LocalBoxBoundsTest, CornersOtherThanMinAndMaxWidenTheBounds)
{
    const KxMatrix4d frame = SphereLocalFrame(NerqPoint3D(116.5, 39.9, 50.0));
    const KxBoundingBox box = Box({-500, -20, 0}, {500, 20, 300});
    const NerqRect2D bounds = GeoBoundsOfLocalBox(box, frame);
    for (const KxVector3d& corner : box.GetCorners()) {
        const KxVector3d p = corner.MultiplyMatrix(frame);
        const double lon = Degrees(std::atan2(p.x, p.z));
        const double lat = Degrees(std::asin(p.y / p.Length()));
        EXPECT_GE(lon, bounds.left - 1e-12);
        EXPECT_LE(lon, bounds.right + 1e-12);
        EXPECT_GE(lat, bounds.bottom - 1e-12);
        EXPECT_LE(lat, bounds.top + 1e-12);
    }
    // East-west extent at latitude 39.9: 1000 m over a radius of R·cos(lat).
    const double expectedWidth = Degrees(2.0 * std::atan(500.0 / ((kRadius + 50.0) * std::cos(39.9 * kPi / 180.0))));
    EXPECT_NEAR(bounds.Width(), expectedWidth, expectedWidth * 1e-3);
    EXPECT_NEAR((bounds.left + bounds.right) / 2.0, 116.5, 1e-9);
}

TEST(LocalBoxBoundsTest, EmptyBoxGivesZeroBounds)
{
    EXPECT_EQ(GeoBoundsOfLocalBox(KxBoundingBox(), SphereLocalFrame(NerqPoint3D(10, 10, 0))), NerqRect2D());
}

} // namespace
