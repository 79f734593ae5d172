// Conversion-wide and per-tile batch-id tables.
#include <tiles3d/BatchIdTables.h>

#include <osg/Geode>
#include <osg/Geometry>

#include <algorithm>
#include <set>

// Id to index from 1, in order of first addition; BatchIndexToId holds the inverse.
std::map<uint32_t, uint32_t> BatchIdToIndex;
std::map<uint32_t, uint32_t> BatchIndexToId;

namespace {

// Walks groups down the tree. Within a geode, geometry children give ids from a secondary-colour
// array of unsigned ints; other children are walked further down. Ids that are 0 or already in
// `seen` are dropped, so ids come in first-seen order.
void GatherIds(const osg::Node* node, std::vector<uint32_t>& ids, std::set<uint32_t>& seen)
{
    const osg::Group* group = node ? node->asGroup() : nullptr;
    if (!group)
        return;
    const bool isGeode = dynamic_cast<const osg::Geode*>(group) != nullptr;
    for (unsigned i = 0; i < group->getNumChildren(); ++i) {
        const osg::Node* child = group->getChild(i);
        const osg::Geometry* geometry = child ? child->asGeometry() : nullptr;
        if (!isGeode || !geometry) {
            GatherIds(child, ids, seen);
            continue;
        }
        const osg::Array* array = geometry->getSecondaryColorArray();
        if (!array || array->getType() != osg::Array::UIntArrayType)
            continue;
        for (uint32_t id : *static_cast<const osg::UIntArray*>(array))
            if (id != 0 && seen.insert(id).second)
                ids.push_back(id);
    }
}

} // namespace

std::vector<uint32_t> GeometryBatchIds(const osg::Node* node)
{
    std::vector<uint32_t> ids;
    std::set<uint32_t> seen;
    GatherIds(node, ids, seen);
    return ids;
}

// Ids 0 and ids already present are skipped. Example on an empty table: {7, 0, 9, 7} gives 7→1 and
// 9→2.
void AddBatchIds(const std::vector<uint32_t>& ids)
{
    for (uint32_t id : ids) {
        if (id == 0 || BatchIdToIndex.count(id))
            continue;
        const uint32_t index = static_cast<uint32_t>(BatchIdToIndex.size()) + 1;
        BatchIdToIndex[id] = index;
        BatchIndexToId[index] = id;
    }
}

void CollectGeometryBatchIds(const osg::Node* node)
{
    AddBatchIds(GeometryBatchIds(node));
}

// Each new id gets the count of ids seen before it as its index. Example: 5, 5, 3, 5 gives 5→0 and
// 3→1.
void TileBatchTable::Collect(const uint32_t* ids, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        // Neighbouring vertices mostly carry the same id: one look-up per run.
        if (i > 0 && ids[i] == ids[i - 1])
            continue;
        if (mIndexOfId.try_emplace(ids[i], static_cast<uint32_t>(mIds.size())).second)
            mIds.push_back(ids[i]);
    }
}

void TileBatchTable::Finish()
{
    Finish(BatchIdToIndex);
}

// Example: tile ids {3, 5, 8} with ranks {5:1, 3:2} become {5, 3, 8}, and their indices are set
// again to 0, 1, 2.
void TileBatchTable::Finish(const std::map<uint32_t, uint32_t>& ranks)
{
    // Ids of the conversion-wide table first, by their rank there; the rest keep
    // the order in which this tile met them.
    const auto rank = [&](uint32_t id) {
        const auto it = ranks.find(id);
        return it == ranks.end() ? UINT32_MAX : it->second;
    };
    std::stable_sort(mIds.begin(), mIds.end(),
                     [&](uint32_t a, uint32_t b) { return rank(a) < rank(b); });
    for (size_t i = 0; i < mIds.size(); ++i)
        mIndexOfId[mIds[i]] = static_cast<uint32_t>(i);
}

// An unknown id also gets 0, the same index as the first id.
uint32_t TileBatchTable::IndexOf(uint32_t id) const
{
    const auto it = mIndexOfId.find(id);
    return it == mIndexOfId.end() ? 0 : it->second;
}

// One empty slot per root; none has given yet.
RootBatchIds::RootBatchIds(size_t roots) : mIds(roots), mHasGiven(roots, false) {}

long RootBatchIds::IndexOf(const std::filesystem::path& file) const
{
    const auto found = mRootOfFile.find(file);
    return found == mRootOfFile.end() ? -1 : static_cast<long>(found->second);
}

// Only the first gift for each root counts, and an out-of-range root is ignored. Once the last
// root has given, all ids go to the conversion-wide table in root order, so the numbering never
// depends on which worker finished first. Waiters are notified after the lock is released.
void RootBatchIds::Give(size_t root, std::vector<uint32_t> ids)
{
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        if (root >= mIds.size() || mHasGiven[root])
            return;
        mIds[root] = std::move(ids);
        mHasGiven[root] = true;
        if (++mGivenCount == mIds.size())
            for (const std::vector<uint32_t>& rootIds : mIds)
                AddBatchIds(rootIds);
    }
    mGiven.notify_all();
}

// Blocks until roots 0 to `root` have all given; a root past the end is clamped. Example: root 0
// {4, 6} and root 1 {6, 2} give 4→1, 6→2 and 2→3.
std::map<uint32_t, uint32_t> RootBatchIds::RanksThrough(size_t root)
{
    std::unique_lock<std::mutex> lock(mMutex);
    const size_t end = std::min(root + 1, mIds.size());
    ++mWaitingCount;
    mGiven.wait(lock, [&] { return std::all_of(mHasGiven.begin(), mHasGiven.begin() + end, [](bool given) { return given; }); });
    --mWaitingCount;
    // The numbers AddBatchIds gives these roots' ids, as a prefix of the whole.
    std::map<uint32_t, uint32_t> ranks;
    for (size_t k = 0; k < end; ++k)
        for (uint32_t id : mIds[k])
            if (id != 0)
                ranks.emplace(id, static_cast<uint32_t>(ranks.size()) + 1);
    return ranks;
}

void RootBatchIds::WaitForAll()
{
    std::unique_lock<std::mutex> lock(mMutex);
    ++mWaitingCount;
    mGiven.wait(lock, [&] { return mGivenCount == mIds.size(); });
    --mWaitingCount;
}

// How many threads are blocked in RanksThrough or WaitForAll at this moment.
size_t RootBatchIds::WaitingCount()
{
    const std::lock_guard<std::mutex> lock(mMutex);
    return mWaitingCount;
}
