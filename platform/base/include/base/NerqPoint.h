// Points of the maker's base library: NerqPoint holds integer window
// coordinates, NerqPoint2D and NerqPoint3D hold doubles. All start at zero.
#pragma once

// Integer coordinates compare exactly.
struct NerqPoint {
    int x = 0;
    int y = 0;

    NerqPoint() = default;
    NerqPoint(int px, int py) : x(px), y(py) {}

    friend bool operator==(const NerqPoint& a, const NerqPoint& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const NerqPoint& a, const NerqPoint& b) { return !(a == b); }
};

struct NerqPoint2D {
    double x = 0.0;
    double y = 0.0;

    NerqPoint2D() = default;
    NerqPoint2D(double px, double py) : x(px), y(py) {}

    // Doubles compare exactly, with no tolerance: (0.1 + 0.2, 0) differs from (0.3, 0).
    friend bool operator==(const NerqPoint2D& a, const NerqPoint2D& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const NerqPoint2D& a, const NerqPoint2D& b) { return !(a == b); }
};

struct NerqPoint3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    NerqPoint3D() = default;
    NerqPoint3D(double px, double py, double pz) : x(px), y(py), z(pz) {}

    // Component by component: (1,2,3) + (4,5,6) gives (5,7,9).
    friend NerqPoint3D operator+(const NerqPoint3D& a, const NerqPoint3D& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend NerqPoint3D operator-(const NerqPoint3D& a, const NerqPoint3D& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    // Exact comparison: 0.0 equals -0.0, but a point holding NaN differs even from itself.
    friend bool operator==(const NerqPoint3D& a, const NerqPoint3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    friend bool operator!=(const NerqPoint3D& a, const NerqPoint3D& b) { return !(a == b); }
};
