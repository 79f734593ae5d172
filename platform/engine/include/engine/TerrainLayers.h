// The scene's terrain layers. The globe takes one TIN terrain: a second one is refused.
#pragma once

#include <engine/EngineTypes.h>

#include <base/NerqVariant.h>

#include <memory>
#include <string>
#include <vector>

struct SceneContext;
struct LoadedLayer;

class TerrainLayers
{
public:
    explicit TerrainLayers(const std::shared_ptr<SceneContext>& context);

    // A local terrain cache (".sct").
    TerrainLayerPtr Add_LocalTerrain(const std::string& path, const std::string& name, const std::string& caption);
    // A terrain layer listed by the scene service at url.
    TerrainLayerPtr CreateTerrainLayer(const std::string& url, const std::string& name, const std::string& dataName);

    int GetCount() const { return static_cast<int>(mLayers.size()); }
    // By name or index; a lookup that finds nothing gives a handle that wraps no terrain.
    TerrainLayerPtr GetItem(const NerqVariant& key) const;
    bool RemoveAt(const NerqVariant& key);
    void RemoveAll();

private:
    TerrainLayerPtr Append(const TerrainLayerPtr& layer, const LoadedLayer& loaded);
    int IndexOf(const NerqVariant& key) const;

    std::shared_ptr<SceneContext> mContext;
    std::vector<TerrainLayerPtr> mLayers;
};
