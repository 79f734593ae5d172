// Point clouds arrive as a render-operation tree; the container stores model
// trees. This turns the one into the other.
#pragma once

#include <model/KxModelNode.h>
#include <model/KxRenderOperationNode.h>

// Each paged level of detail of the group becomes a paged level holding one
// patch with its geodes; the patch is named after the level's first file and
// links every file the level names. Geodes outside paged levels go into one
// patch of the node's own. Each geometry becomes a skeleton without material;
// one without index packages draws its vertices as points.
void RenderOperationGroupToModel(const KxRenderOperationGroup& group, KxModelNode& node);
