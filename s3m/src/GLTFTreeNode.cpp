// Tile records of a 3D Tiles tree.
#include <s3m/GLTFTreeNode.h>

GLTFTreeNode::~GLTFTreeNode()
{
    for (std::uint64_t i = 0; i < children.GetSize(); ++i)
        delete children[i];
    children.RemoveAll();
}
