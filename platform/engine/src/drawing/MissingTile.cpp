/*
 * Gives a paged level a child that, for visitors following active children, redraws the child just
 * before it in the level's child list. It also tests whether a loaded subtree holds anything to
 * draw. The test walks the subtree and stops descending once it finds a drawable or a paged node
 * that names a file.
 */
#include "drawing/MissingTile.h"

#include <osg/Geometry>
#include <osg/Group>
#include <osg/NodeVisitor>
#include <osg/PagedLOD>

namespace {

class CoarserLevelStandIn : public osg::Node
{
public:
    CoarserLevelStandIn() { setName("coarser level stand-in"); }

    // Only visitors that follow the active children (drawing, picking) are led to the coarser
    // level; those that visit every child reach it through the paged node anyway.
    void traverse(osg::NodeVisitor& visitor) override
    {
        // The coarser sibling can be found only with exactly one parent, so a node shared by
        // several parents draws nothing.
        if (visitor.getTraversalMode() != osg::NodeVisitor::TRAVERSE_ACTIVE_CHILDREN || getNumParents() != 1)
            return;
        osg::Group* level = getParent(0);
        unsigned index = level->getChildIndex(this);
        // Index 0 has no coarser sibling. An index equal to the child count means this node was
        // not among the parent's children.
        if (index > 0 && index < level->getNumChildren())
            level->getChild(index - 1)->accept(visitor);
    }
};

struct ContentFinder : osg::NodeVisitor
{
    ContentFinder() : osg::NodeVisitor(TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Drawable& drawable) override
    {
        // A drawable that is not a geometry counts as content because its contents cannot be
        // inspected here. A geometry counts only with at least one primitive set.
        found = found || drawable.asGeometry() == nullptr || drawable.asGeometry()->getNumPrimitiveSets() > 0;
    }
    void apply(osg::PagedLOD& lod) override
    {
        for (unsigned i = 0; i < lod.getNumFileNames(); ++i)
            found = found || !lod.getFileName(i).empty();
        if (!found)
            traverse(lod);
    }
    void apply(osg::Node& node) override
    {
        if (!found)
            traverse(node);
    }
    bool found = false;
};

} // namespace

osg::Node* CreateCoarserLevelStandIn()
{
    return new CoarserLevelStandIn;
}

bool HoldsNothingToDraw(osg::Node& node)
{
    ContentFinder finder;
    node.accept(finder);
    return !finder.found;
}
