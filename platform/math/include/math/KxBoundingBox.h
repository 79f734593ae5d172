// An axis-aligned box given by its minimum and maximum corners. A default box is
// empty (a flag, corners at zero); merging ignores empty boxes.
#pragma once

#include <math/KxMatrix4d.h>
#include <math/KxVector3d.h>

#include <array>

class KxBoundingBox
{
public:
    // An empty box.
    KxBoundingBox() = default;
    // The box with these corners, taken as given (not reordered).
    KxBoundingBox(const KxVector3d& min, const KxVector3d& max);

    bool IsEmpty() const { return mEmpty; }

    const KxVector3d& GetMin() const { return mMin; }
    const KxVector3d& GetMax() const { return mMax; }
    // Setting a corner makes the box non-empty.
    void SetMin(const KxVector3d& min);
    void SetMax(const KxVector3d& max);

    // The middle of the two corners; the origin for an empty box.
    KxVector3d GetCenter() const;
    // The eight corners; x varies fastest, then y, then z (index bit 0: x, bit 1: y, bit 2: z).
    std::array<KxVector3d, 8> GetCorners() const;

    // Grows the box to hold the other box (nothing for an empty one) or the point.
    void Merge(const KxBoundingBox& other);
    void Merge(const KxVector3d& point);

    // Replaces the box by the axis-aligned box around its eight corners multiplied by
    // the matrix (p · M). An empty box stays empty.
    void Transform(const KxMatrix4d& m);

private:
    KxVector3d mMin;
    KxVector3d mMax;
    bool mEmpty = true;
};
