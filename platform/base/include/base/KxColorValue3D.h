// KxColorValue3D: a colour as four fractions from 0 to 1 (red, green, blue,
// alpha), packed to and from the 32-bit colour of NerqColor.h.
#pragma once

#include <base/NerqColor.h>

class KxColorValue3D {
public:
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;

    KxColorValue3D() = default;
    KxColorValue3D(double red, double green, double blue, double alpha) : r(red), g(green), b(blue), a(alpha) {}

    // Each fraction is clamped to [0, 1] and rounded to the nearest of 256
    // steps; NaN packs as 0.
    unsigned int GetValue() const;
    void SetValue(unsigned int value);
};
