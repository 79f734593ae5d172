// The scene's list of 3D layers: adds layers from local caches, scene services and online maps,
// finds them by name or index and removes them. Names are unique within the list: a layer that
// joins it under a name already listed is renamed "<name> (2)", "<name> (3)", … (the first free).
#pragma once

#include <engine/EngineTypes.h>

#include <base/NerqVariant.h>

#include <memory>
#include <string>
#include <vector>

struct SceneContext;

class Layer3Ds
{
public:
    explicit Layer3Ds(const std::shared_ptr<SceneContext>& context);

    // A layer listed by the scene service at url; its files are fetched like a local cache.
    Layer3DPtr Add(const std::string& url, const std::string& name, const std::string& dataName, int type);
    // A local cache: ".scp" model caches and ".sci3d" image caches.
    Layer3DPtr Add_LocalLayer(const std::string& path, const std::string& name, const std::string& caption);
    // An online base map (22 Bing Maps, 24 OpenStreetMap) covering the whole globe.
    Layer3DPtr AddOnlineMap(const std::string& name, int type, const std::string& url,
                            const std::string& key, bool visible);
    // A layer made from a service endpoint; it is not part of the list until inserted.
    Layer3DPtr CreateLayer3D(const Layer3DURLParamPtr& param);
    // Puts a layer at an index (clamped to the list), renamed when its name is taken; false for
    // an empty, invalid or already listed layer.
    bool Insert(const Layer3DPtr& layer, int index);

    int GetCount() const { return static_cast<int>(mLayers.size()); }
    // By name (a text variant) or by index (an integer variant). A lookup that finds nothing
    // gives a handle that wraps no layer, never an empty handle.
    Layer3DPtr GetItem(const NerqVariant& key, bool ignoreCase = false) const;
    bool RemoveAt(const NerqVariant& key);
    void RemoveAll();

private:
    Layer3DPtr Append(const Layer3DPtr& layer);
    // The name itself when no listed layer has it, else the first free "<name> (n)" from n = 2.
    std::string FreeName(const std::string& name) const;
    bool IsListed(const std::string& name) const;
    // Layers drawn on the sphere follow the list's order, the first at the bottom.
    void OrderSurfaceLayers();
    int IndexOf(const NerqVariant& key, bool ignoreCase) const;

    std::shared_ptr<SceneContext> mContext;
    std::vector<Layer3DPtr> mLayers;
};
