// The scene's sun.
#pragma once

#include <engine/EngineTypes.h>

class Sun
{
public:
    bool GetIsVisible() const { return mVisible; }
    void SetIsVisible(bool visible) { mVisible = visible; }

private:
    bool mVisible = true;
};
