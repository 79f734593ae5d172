/*
 * Keeps built patches by tile key, with their byte size and the frame each was last used in. Use
 * refreshes that frame, Put adds or replaces an entry while keeping the byte total, and Trim drops
 * the oldest first.
 */
#include "caches/PatchCache.h"

#include <algorithm>
#include <vector>

osg::Node* PatchCache::Use(const TileKey& key, unsigned frame)
{
    auto it = mEntries.find(key);
    if (it == mEntries.end())
        return nullptr;
    it->second.lastFrame = frame;
    return it->second.patch.get();
}

void PatchCache::Put(const TileKey& key, osg::Node* patch, std::size_t bytes, unsigned frame)
{
    Entry& entry = mEntries[key];
    // A replaced key first gives back its old bytes, and a new entry starts at zero, so mBytes
    // stays the sum over all entries.
    mBytes -= entry.bytes;
    entry.patch = patch;
    entry.bytes = bytes;
    entry.lastFrame = frame;
    mBytes += bytes;
}

void PatchCache::Trim(unsigned frame)
{
    if (mBytes <= mBudget)
        return;
    // Pairs sort by frame first, so the entries drawn longest ago come first.
    std::vector<std::pair<unsigned, TileKey>> byAge;
    for (const auto& entry : mEntries)
        if (entry.second.lastFrame != frame)
            byAge.emplace_back(entry.second.lastFrame, entry.first);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& old : byAge) {
        if (mBytes <= mBudget)
            break;
        auto it = mEntries.find(old.second);
        mBytes -= it->second.bytes;
        mEntries.erase(it);
    }
}
