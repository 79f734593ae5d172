// Tile cache settings of an online map layer: resolution and image format code.
#pragma once

#include <engine/EngineTypes.h>

class CacheConfigue
{
public:
    double GetDPI() const { return mDPI; }
    void SetDPI(double dpi) { mDPI = dpi; }
    int GetImageType() const { return mImageType; }
    void SetImageType(int type) { mImageType = type; }

private:
    double mDPI = 96.0;
    int mImageType = 0;
};
