/*
 * A named terrain layer whose drawn node is held in a LayerNode. The visibility flag is kept apart
 * from the node, so a node attached later still gets the visibility set earlier.
 */
#include <engine/TerrainLayer.h>

#include "state/EngineText.h"


TerrainLayer::TerrainLayer() = default;

TerrainLayer::TerrainLayer(const std::string& name, const std::string& dataName, const std::string& source)
    : mName(name), mDataName(dataName), mSource(source)
{
}

TerrainLayer::~TerrainLayer() = default;

NerqUnicodeString TerrainLayer::GetName() const
{
    return engine::ToUnicode(mName);
}

void TerrainLayer::SetIsVisible(bool visible)
{
    mVisible = visible;
    mBody.SetVisible(visible);
}

void TerrainLayer::Attach(osg::Node* node, const Rectangle2D& bounds)
{
    mBody.Attach(node, bounds);
    // Applies a visibility chosen before the node existed.
    mBody.SetVisible(mVisible);
}

void TerrainLayer::Detach()
{
    mBody.Detach();
}
