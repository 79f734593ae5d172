/*
 * Keeps the scene's terrain layers, at most one at a time. Adding opens a local or service cache,
 * attaches its node to the new layer and puts that node under the context's terrain group.
 * Removing takes the node out again and flags the context so the renderer hands back the memory.
 * Each refusal logs its reason and returns an empty layer rather than a null pointer.
 */
#include <engine/TerrainLayers.h>

#include "caches/CacheSource.h"
#include "state/EngineText.h"
#include "state/SceneContext.h"

#include <engine/TerrainLayer.h>

#include <QDebug>

#include <boost/make_shared.hpp>

namespace {

// Every refusal returns a default-built layer, so callers always get an object they can query.
TerrainLayerPtr Refused(const std::string& name, const std::string& why)
{
    qDebug().noquote() << "terrain" << QString::fromStdString(name) << "not loaded:" << QString::fromStdString(why);
    return boost::make_shared<TerrainLayer>();
}

const char* kSecondTerrain = "the globe holds one TIN terrain already";

} // namespace

TerrainLayers::TerrainLayers(const std::shared_ptr<SceneContext>& context) : mContext(context) {}

TerrainLayerPtr TerrainLayers::Append(const TerrainLayerPtr& layer, const LoadedLayer& loaded)
{
    layer->Attach(loaded.node.get(), loaded.bounds);
    mLayers.push_back(layer);
    mContext->terrain->addChild(loaded.node.get());
    return layer;
}

TerrainLayerPtr TerrainLayers::Add_LocalTerrain(const std::string& path, const std::string& name,
                                                const std::string& caption)
{
    (void)caption;
    // A second terrain is refused while one is loaded; the first must be removed before another
    // can be added.
    if (!mLayers.empty())
        return Refused(name, kSecondTerrain);
    LoadedLayer loaded;
    std::string error;
    if (!OpenLocalCache(path, CacheKind::Terrain, loaded, error))
        return Refused(name, error);
    // The name serves as both the layer's name and its data name, and the path is kept as the
    // source.
    return Append(boost::make_shared<TerrainLayer>(name, name, path), loaded);
}

TerrainLayerPtr TerrainLayers::CreateTerrainLayer(const std::string& url, const std::string& name,
                                                  const std::string& dataName)
{
    if (!mLayers.empty())
        return Refused(name, kSecondTerrain);
    // An empty data name falls back to the layer's name for the service request.
    const std::string& data = dataName.empty() ? name : dataName;
    LoadedLayer loaded;
    std::string error;
    if (!OpenServiceCache(*mContext, url, data, CacheKind::Terrain, loaded, error))
        return Refused(name, error);
    return Append(boost::make_shared<TerrainLayer>(name, data, url), loaded);
}

int TerrainLayers::IndexOf(const NerqVariant& key) const
{
    // The key is resolved against each layer's UTF-8 name through FindByKey; a negative result
    // means nothing matched.
    return engine::FindByKey(key, GetCount(), [this](int i) -> const std::string& { return mLayers[i]->GetNameUtf8(); });
}

TerrainLayerPtr TerrainLayers::GetItem(const NerqVariant& key) const
{
    int index = IndexOf(key);
    // An unknown key gives an empty layer, not a null pointer.
    return index < 0 ? boost::make_shared<TerrainLayer>() : mLayers[index];
}

bool TerrainLayers::RemoveAt(const NerqVariant& key)
{
    int index = IndexOf(key);
    if (index < 0)
        return false;
    TerrainLayerPtr layer = mLayers[index];
    mLayers.erase(mLayers.begin() + index);
    // Only an existing node is taken out of the terrain group.
    if (layer->GetNode())
        mContext->terrain->removeChild(layer->GetNode());
    layer->Detach();
    // Tells the renderer that a layer has left, so it can let go of what the layer drew.
    mContext->layerRemoved = true;
    return true;
}

void TerrainLayers::RemoveAll()
{
    // Position 0 is removed again and again, since each removal shifts the rest down.
    while (!mLayers.empty())
        RemoveAt(NerqVariant(0));
}
