// The conversion-wide batch-id tables: every distinct nonzero feature id of the
// OSGB root tiles, numbered 1..N in the order the ids were first met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace osg { class Node; }

// Id -> index (1..N) and index -> id. Filled on the GUI thread while the
// workers read their first files; the workers only read them, once filled
// (B3DMThread::mBatchTablesReady); emptied by ClearExportGlobals.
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
    // Puts the gathered ids into their final order.
    void Finish();
    // The 0-based batch index of a gathered id (valid after Finish).
    uint32_t IndexOf(uint32_t id) const;
    const std::vector<uint32_t>& Ids() const { return mIds; }
    bool IsEmpty() const { return mIds.empty(); }

private:
    std::map<uint32_t, uint32_t> mIndexOfId;
    std::vector<uint32_t> mIds;
};
