// NerqRect2D: a rectangle of doubles given as left, top, right, bottom. For
// geographic bounds left is west, top north, right east and bottom south.
// The default rectangle is all zero.
#pragma once

struct NerqRect2D {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    NerqRect2D() = default;
    NerqRect2D(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

    double Width() const { return right - left; }
    double Height() const { return top - bottom; }

    friend bool operator==(const NerqRect2D& a, const NerqRect2D& b)
    {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    friend bool operator!=(const NerqRect2D& a, const NerqRect2D& b) { return !(a == b); }
};
