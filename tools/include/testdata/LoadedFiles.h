// The tiles a paged scene graph holds, for the tests and benchmarks that draw one: the finer files
// its paged levels have read, and the requests for files not in yet.
#pragma once

#include <osg/NodeVisitor>
#include <osg/PagedLOD>

namespace testdata {

// How many finer files the paged levels below a node have read so far, and how many they have
// asked the pager for that are not in yet. A request is the pager's while it is queued, read or
// waiting to be merged; once merged or dropped, the paged level alone holds it.
struct LoadedFiles : osg::NodeVisitor
{
    LoadedFiles() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::PagedLOD& lod) override
    {
        for (unsigned i = 0; i < lod.getNumChildren(); ++i)
            count += !lod.getFileName(i).empty();
        for (unsigned i = 0; i < lod.getNumFileNames(); ++i) {
            const osg::Referenced* request = lod.getDatabaseRequest(i).get();
            underWay += request && request->referenceCount() > 1;
        }
        traverse(lod);
    }
    int count = 0;
    int underWay = 0;
};

} // namespace testdata
