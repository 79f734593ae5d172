// Geographic bounds of a layer: left and right longitude, top and bottom latitude, in degrees.
// A rectangle whose left edge lies east of its right edge crosses the antimeridian.
#pragma once

#include <engine/EngineTypes.h>

class Rectangle2D
{
public:
    Rectangle2D() = default;
    Rectangle2D(double left, double top, double right, double bottom)
        : mLeft(left), mTop(top), mRight(right), mBottom(bottom) {}

    double GetLeft() const { return mLeft; }
    double GetTop() const { return mTop; }
    double GetRight() const { return mRight; }
    double GetBottom() const { return mBottom; }
    // Degrees of longitude covered, measured eastwards from the left edge.
    double GetWidth() const { return CrossesAntimeridian() ? mRight + 360.0 - mLeft : mRight - mLeft; }
    double GetHeight() const { return mTop - mBottom; }
    // True when the rectangle covers no area (the default rectangle).
    bool IsEmpty() const { return mRight == mLeft || mTop <= mBottom; }
    bool CrossesAntimeridian() const { return mLeft > mRight; }

private:
    double mLeft = 0.0;
    double mTop = 0.0;
    double mRight = 0.0;
    double mBottom = 0.0;
};
