// The surface patches a tiled layer has built, kept while memory allows: the least recently
// drawn go first once the layer holds more bytes than its budget.
#pragma once

#include "drawing/Tiling.h"

#include <osg/Node>
#include <osg/ref_ptr>

#include <cstddef>
#include <map>

class PatchCache
{
public:
    explicit PatchCache(std::size_t budgetBytes) : mBudget(budgetBytes) {}

    // The patch of the tile, marked as drawn in this frame; null when none is held.
    osg::Node* Use(const TileKey& key, unsigned frame);
    bool Contains(const TileKey& key) const { return mEntries.count(key) != 0; }
    void Put(const TileKey& key, osg::Node* patch, std::size_t bytes, unsigned frame);
    // Drops the least recently drawn patches, never those drawn in this frame, until the
    // budget holds.
    void Trim(unsigned frame);
    std::size_t Bytes() const { return mBytes; }
    std::size_t Count() const { return mEntries.size(); }
    template <typename Visit> void ForEach(Visit visit) const
    {
        for (const auto& entry : mEntries)
            visit(*entry.second.patch);
    }

private:
    struct Entry
    {
        osg::ref_ptr<osg::Node> patch;
        std::size_t bytes = 0;
        unsigned lastFrame = 0;
    };
    std::map<TileKey, Entry> mEntries;
    std::size_t mBudget;
    std::size_t mBytes = 0;
};
