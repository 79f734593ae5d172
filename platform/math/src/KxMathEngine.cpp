// Spherical and WGS84 geodetic conversions.
#include <math/KxMathEngine.h>

#include <cmath>

namespace {

constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 1.0 / 298.257223563;
constexpr double kSemiMinorAxis = kSemiMajorAxis * (1.0 - kFlattening);
constexpr double kEccentricity2 = kFlattening * (2.0 - kFlattening);
constexpr double kSecondEccentricity2 = kEccentricity2 / (1.0 - kEccentricity2);
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

// Radius of curvature in the prime vertical at the latitude whose sine is given.
double PrimeVerticalRadius(double sinLat)
{
    return kSemiMajorAxis / std::sqrt(1.0 - kEccentricity2 * sinLat * sinLat);
}

} // namespace

KxVector3d KxMathEngine::SphericalToCartesian(double lon, double lat, double r)
{
    const double cosLat = std::cos(lat);
    return KxVector3d(r * cosLat * std::sin(lon), r * std::sin(lat), r * cosLat * std::cos(lon));
}

KxVector3d KxMathEngine::CartesianToSphericalD(const KxVector3d& p)
{
    const double r = p.Length();
    if (r == 0.0)
        return KxVector3d();
    return KxVector3d(std::atan2(p.x, p.z), std::asin(p.y / r), r);
}

KxVector3d KxMathEngine::WGS84ToCesiumCartesian(double lon, double lat, double r, int /*shape*/)
{
    const double height = r - kSemiMajorAxis;
    const double sinLat = std::sin(lat);
    const double cosLat = std::cos(lat);
    const double n = PrimeVerticalRadius(sinLat);
    return KxVector3d((n + height) * cosLat * std::cos(lon),
                      (n + height) * cosLat * std::sin(lon),
                      (n * (1.0 - kEccentricity2) + height) * sinLat);
}

KxVector3d KxMathEngine::CartesianToWGS84(const KxVector3d& p, int shape)
{
    return CartesianToWGS84(p.x, p.y, p.z, shape);
}

KxVector3d KxMathEngine::CartesianToWGS84(double x, double y, double z, int /*shape*/)
{
    const double p = std::hypot(x, y);
    double lat;
    if (p < 1e-9)
    {
        // On the polar axis the longitude is undefined: take 0.
        lat = z >= 0.0 ? kHalfPi : -kHalfPi;
        return KxVector3d(0.0, lat * kDegreesPerRadian, std::fabs(z) - kSemiMinorAxis);
    }
    // Bowring's estimate, then a few fixed-point steps of tan(lat) = (z + e²·N·sin lat) / p,
    // each of which shrinks the error by about e²; four reach double precision.
    const double theta = std::atan2(z * kSemiMajorAxis, p * kSemiMinorAxis);
    const double st = std::sin(theta), ct = std::cos(theta);
    lat = std::atan2(z + kSecondEccentricity2 * kSemiMinorAxis * st * st * st,
                     p - kEccentricity2 * kSemiMajorAxis * ct * ct * ct);
    for (int i = 0; i < 4; ++i)
    {
        const double sinLat = std::sin(lat);
        lat = std::atan2(z + kEccentricity2 * PrimeVerticalRadius(sinLat) * sinLat, p);
    }
    const double sinLat = std::sin(lat);
    const double cosLat = std::cos(lat);
    // This form of the height stays accurate at every latitude, the poles included.
    const double height = p * cosLat + z * sinLat - kSemiMajorAxis * std::sqrt(1.0 - kEccentricity2 * sinLat * sinLat);
    return KxVector3d(std::atan2(y, x) * kDegreesPerRadian, lat * kDegreesPerRadian, height);
}
