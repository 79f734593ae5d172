// One tile of a 3D Tiles tree as the tileset reader builds it.
#pragma once

#include <base/NerqArray.h>
#include <base/NerqUnicodeString.h>
#include <math/KxBoundingSphere.h>
#include <math/KxMatrix4d.h>

#include <cstdint>

struct GLTFTreeNode
{
    NerqUnicodeString name;            // absolute path of the tile's content file
    KxBoundingSphere sphere;           // the tile's bounding sphere as the tileset gives it
    std::uint32_t level = 0;           // depth below the top tileset's root (the root is 0)
    NerqArray<GLTFTreeNode*> children; // child tiles in reading order, owned by this node
    KxMatrix4d transform;              // the tile's "transform" (identity when absent)
    double geometricError = 0.0;

    GLTFTreeNode() = default;
    GLTFTreeNode(const GLTFTreeNode&) = delete;
    GLTFTreeNode& operator=(const GLTFTreeNode&) = delete;
    // Deletes the subtree, children before their parent, in child order.
    ~GLTFTreeNode();
};
