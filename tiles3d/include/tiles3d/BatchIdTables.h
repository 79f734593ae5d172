// The conversion-wide batch-id tables: every distinct nonzero feature id of the
// OSGB root tiles, numbered 1..N in the order the ids were first met.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace osg { class Node; }

// Id -> index (1..N) and index -> id. Filled once every root tile has given
// its ids (RootBatchIds); the workers only read them, once filled; emptied by
// ClearExportGlobals.
extern std::map<uint32_t, uint32_t> BatchIdToIndex;
extern std::map<uint32_t, uint32_t> BatchIndexToId;

// Adds the ids carried in the secondary-colour (u32) arrays of the geometries
// below `node` to the two tables.
void CollectGeometryBatchIds(const osg::Node* node);
// The same in two steps, so that files can be read on several threads: the
// distinct nonzero ids below `node` in the order met (touches no table), and
// adding such a list to the tables.
std::vector<uint32_t> GeometryBatchIds(const osg::Node* node);
void AddBatchIds(const std::vector<uint32_t>& ids);

// The batch table of one tile: the distinct ids its vertices carry, in the
// order of the conversion-wide table (ids the table lacks follow in the order
// they were met). A vertex's _BATCHID is the position of its id in Ids().
class TileBatchTable
{
public:
    // Gathers the ids of one vertex array; call before Finish.
    void Collect(const uint32_t* ids, size_t count);
    // Puts the gathered ids into their final order: by their number in the
    // conversion-wide tables, or in `ranks` (id -> number) when given.
    void Finish();
    void Finish(const std::map<uint32_t, uint32_t>& ranks);
    // The 0-based batch index of a gathered id (valid after Finish).
    uint32_t IndexOf(uint32_t id) const;
    const std::vector<uint32_t>& Ids() const { return mIds; }
    bool IsEmpty() const { return mIds.empty(); }

private:
    std::map<uint32_t, uint32_t> mIndexOfId;
    std::vector<uint32_t> mIds;
};

// The ids of the OSGB root tiles, given root by root by whoever reads each one
// (the worker that converts it, or the driver for a root no worker converts),
// so that no root file is read twice. Root k's ids take numbers after those of
// roots 0..k-1; a root tile's own ids are numbered once the roots up to it
// have given theirs, every other tile's once all have. The last root to give
// fills the conversion-wide tables.
class RootBatchIds
{
public:
    explicit RootBatchIds(size_t roots);
    size_t Count() const { return mIds.size(); }
    // The file of each root, named before the workers start (the file's
    // KxFilePagedInfo::TileFileKey); -1 for a file that is no root.
    void SetFile(size_t root, const std::filesystem::path& file) { mRootOfFile.emplace(file, root); }
    long IndexOf(const std::filesystem::path& file) const;
    // The distinct nonzero ids of root `root` in the order met. Only the first
    // gift of a root counts, so a worker that stops gives an empty list for
    // each root it did not reach and no one waits for it.
    void Give(size_t root, std::vector<uint32_t> ids);
    // Waits until roots 0..root have given their ids; their numbers (1..N).
    std::map<uint32_t, uint32_t> RanksThrough(size_t root);
    // Waits until every root has given its ids and the tables are filled.
    void WaitForAll();
    // How many threads wait in RanksThrough or WaitForAll now (tests press
    // Cancel while workers wait).
    size_t WaitingCount();

private:
    std::mutex mMutex;
    std::condition_variable mGiven;
    std::map<std::filesystem::path, size_t> mRootOfFile;
    std::vector<std::vector<uint32_t>> mIds;
    std::vector<bool> mHasGiven;
    size_t mGivenCount = 0;
    size_t mWaitingCount = 0;
};
