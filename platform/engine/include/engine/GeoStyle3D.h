// Display style of a layer or of its selected objects: fill mode, colours, bottom altitude.
#pragma once

#include <engine/EngineTypes.h>

enum Fill3DMode
{
    FILL_FACE = 1,
    FILL_LINE = 2,
    FILL_FACE_AND_LINE = 3
};

class GeoStyle3D
{
public:
    double GetBottomAltitude() const { return mBottomAltitude; }
    void SetBottomAltitude(double altitude) { mBottomAltitude = altitude; }
    Fill3DMode GetFill3DMode() const { return mFillMode; }
    void SetFill3DMode(int mode) { mFillMode = static_cast<Fill3DMode>(mode); }
    // Colours are the packed 32-bit values of KxColorValue3D, handed through unchanged.
    int GetFillForeColor() const { return mFillForeColor; }
    void SetFillForeColor(int color) { mFillForeColor = color; }
    int GetLineColor() const { return mLineColor; }
    void SetLineColor(int color) { mLineColor = color; }

private:
    double mBottomAltitude = 0.0;
    Fill3DMode mFillMode = FILL_FACE;
    int mFillForeColor = -1;
    int mLineColor = -1;
};
