// The objects selected in a layer (by id) and the style they are highlighted with.
#pragma once

#include <engine/EngineTypes.h>

#include <vector>

class Selection3D
{
public:
    Selection3D();

    int GetCount() const { return static_cast<int>(mIds.size()); }
    // The id at a position; -1 outside the selection.
    int GetItem(int position) const;
    void Add(int id);
    void Clear() { mIds.clear(); }
    GeoStyle3DPtr GetStyle3D() const { return mStyle; }

private:
    std::vector<int> mIds;
    GeoStyle3DPtr mStyle;
};
