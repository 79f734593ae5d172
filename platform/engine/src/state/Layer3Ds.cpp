/*
 * Keeps the scene's ordered list of 3D layers and mirrors it into the context's layer group. Each
 * layer with a node is added to or removed from that group as the list changes, and after each
 * change OrderSurfaceLayers gives every node its list position. Names are made unique as layers
 * enter the list. Loading failures are logged and answered with an empty default layer rather than
 * a null pointer, and such a layer is not listed.
 */
#include <engine/Layer3Ds.h>

#include "caches/CacheSource.h"
#include "drawing/MapImagery.h"
#include "drawing/SurfaceLayer.h"
#include "network/TileAddress.h"
#include "state/EngineText.h"
#include "state/SceneContext.h"

#include <engine/Layer3D.h>
#include <engine/Layer3DURLParam.h>

#include <QCoreApplication>
#include <QDebug>

#include <boost/make_shared.hpp>

#include <algorithm>

namespace {

Layer3DPtr Refused(const std::string& name, const std::string& why)
{
    // The caller gets an empty layer instead of null, so the result can be used without a null
    // check.
    qDebug().noquote() << "layer" << QString::fromStdString(name) << "not loaded:" << QString::fromStdString(why);
    return boost::make_shared<Layer3D>();
}

// Map layers are given the whole globe as bounds.
const Rectangle2D kWholeGlobe(-180.0, 90.0, 180.0, -90.0);

// Draws the layer's map tiles from the source; without an address the layer is kept as state.
void AttachMap(const Layer3DPtr& layer, const TileSource& source, int timeoutMs)
{
    // An address of only whitespace counts as missing. Both failures attach a null node, so the
    // layer is still listed and keeps its settings but draws nothing.
    if (source.address.trimmed().isEmpty()) {
        qDebug().noquote() << "map" << QString::fromStdString(layer->GetNameUtf8()) << "has no tile address";
        layer->Attach(nullptr, kWholeGlobe);
        return;
    }
    if (!QCoreApplication::instance()) {
        qDebug().noquote() << "map" << QString::fromStdString(layer->GetNameUtf8()) << "needs an application to fetch tiles";
        layer->Attach(nullptr, kWholeGlobe);
        return;
    }
    FetchLimits limits;
    limits.timeoutMs = timeoutMs;
    // The ref_ptr holds the imagery until the surface group is built around it.
    osg::ref_ptr<MapImagery> imagery = new MapImagery(source, layer->GetNameUtf8(), limits, layer);
    layer->Attach(new SurfaceLayerGroup(imagery.get()), kWholeGlobe);
}

} // namespace

Layer3Ds::Layer3Ds(const std::shared_ptr<SceneContext>& context) : mContext(context) {}

bool Layer3Ds::IsListed(const std::string& name) const
{
    return std::any_of(mLayers.begin(), mLayers.end(),
                       [&name](const Layer3DPtr& layer) { return layer->GetNameUtf8() == name; });
}

// Every caller finds a layer by its name (the tree's entries, removal, the base maps), so two
// layers of one name would leave the second beyond reach: drawn, but never found, hidden or
// removed on its own.
std::string Layer3Ds::FreeName(const std::string& name) const
{
    std::string free = name;
    // Example: with "Roads" and "Roads (2)" listed, "Roads" becomes "Roads (3)"; numbering starts
    // at 2 and counts upward.
    for (int copy = 2; IsListed(free); ++copy)
        free = name + " (" + std::to_string(copy) + ")";
    return free;
}

Layer3DPtr Layer3Ds::Append(const Layer3DPtr& layer)
{
    // Renaming happens before listing, so the layer is never compared with its own name.
    layer->Rename(FreeName(layer->GetNameUtf8()));
    mLayers.push_back(layer);
    if (layer->GetNode())
        mContext->layers->addChild(layer->GetNode());
    // Each change to the list renumbers all surface nodes by position.
    OrderSurfaceLayers();
    return layer;
}

Layer3DPtr Layer3Ds::Add(const std::string& url, const std::string& name, const std::string& dataName, int type)
{
    // Terrain and negative types are refused here.
    if (type < 0 || type == LT_Terrain)
        return Refused(name, "not a 3D layer type");
    // An empty data name falls back to the layer name, which is then also stored as the layer's
    // data name.
    const std::string& data = dataName.empty() ? name : dataName;
    LoadedLayer loaded;
    std::string error;
    // The cache kind follows the layer type; a failed open refuses the layer with its error
    // message.
    if (!OpenServiceCache(*mContext, url, data, CacheKindOfType(type), loaded, error))
        return Refused(name, error);
    Layer3DPtr layer = boost::make_shared<Layer3D>(name, data, url, type);
    layer->Attach(loaded.node.get(), loaded.bounds);
    return Append(layer);
}

Layer3DPtr Layer3Ds::Add_LocalLayer(const std::string& path, const std::string& name, const std::string& caption)
{
    (void)caption;
    CacheKind kind;
    if (!CacheKindOfFile(path, kind) || kind == CacheKind::Terrain)
        return Refused(name, "not a model or image cache");
    LoadedLayer loaded;
    std::string error;
    if (!OpenLocalCache(path, kind, loaded, error))
        return Refused(name, error);
    // The name doubles as the data name, and the type follows the cache: image caches become
    // LT_Image, all others LT_ModelCache.
    Layer3DPtr layer = boost::make_shared<Layer3D>(name, name, path, kind == CacheKind::Image ? LT_Image : LT_ModelCache);
    layer->Attach(loaded.node.get(), loaded.bounds);
    return Append(layer);
}

Layer3DPtr Layer3Ds::AddOnlineMap(const std::string& name, int type, const std::string& url, const std::string& key,
                                  bool visible)
{
    // Only the two online map types are accepted.
    if (type != LT_BingMaps && type != LT_OpenStreetMaps)
        return Refused(name, "not an online map type");
    Layer3DPtr layer = boost::make_shared<Layer3D>(name, name, url, type);
    QString address = QString::fromStdString(url);
    AttachMap(layer,
              type == LT_BingMaps ? BingMapsSource(address, QString::fromStdString(key)) : OpenStreetMapSource(address),
              mContext->networkTimeoutMs);
    // Visibility is set after attaching, so it reaches the new node.
    layer->SetIsVisible(visible);
    return Append(layer);
}

Layer3DPtr Layer3Ds::CreateLayer3D(const Layer3DURLParamPtr& param)
{
    // A missing param, address or name refuses the layer; the logged name is empty when param is
    // null.
    if (!param || param->GetLayerURL().empty() || param->GetLayerName().empty())
        return Refused(param ? param->GetLayerName() : std::string(), "no service endpoint");
    if (param->GetLayerType() != LT_WMTS)
        return Refused(param->GetLayerName(), "not a map service type");
    // The name gets "_WMTS" appended, and the layer is returned without being listed: adding it is
    // left to the caller, for example through Insert.
    Layer3DPtr layer = boost::make_shared<Layer3D>(param->GetLayerName() + "_WMTS", param->GetDataName(),
                                                   param->GetLayerURL(), param->GetLayerType());
    AttachMap(layer, WmtsSource(QString::fromStdString(param->GetLayerURL()), QString::fromStdString(param->GetDataName())),
              mContext->networkTimeoutMs);
    return layer;
}

bool Layer3Ds::Insert(const Layer3DPtr& layer, int index)
{
    // Invalid layers and layers already in the list, compared by pointer, are refused.
    if (!layer || !layer->IsValid() || std::find(mLayers.begin(), mLayers.end(), layer) != mLayers.end())
        return false;
    layer->Rename(FreeName(layer->GetNameUtf8()));
    // Out-of-range positions are clamped: -1 inserts at the front, and 10 in a list of 3 appends.
    index = std::max(0, std::min(index, GetCount()));
    mLayers.insert(mLayers.begin() + index, layer);
    if (layer->GetNode())
        mContext->layers->addChild(layer->GetNode());
    OrderSurfaceLayers();
    return true;
}

int Layer3Ds::IndexOf(const NerqVariant& key, bool ignoreCase) const
{
    // Integer keys are positions and text keys are names.
    return engine::FindByKey(key, GetCount(), [this](int i) -> const std::string& { return mLayers[i]->GetNameUtf8(); },
                             ignoreCase);
}

Layer3DPtr Layer3Ds::GetItem(const NerqVariant& key, bool ignoreCase) const
{
    int index = IndexOf(key, ignoreCase);
    // An unknown key gives a new empty layer each time, and changes to it reach no listed layer.
    return index < 0 ? boost::make_shared<Layer3D>() : mLayers[index];
}

bool Layer3Ds::RemoveAt(const NerqVariant& key)
{
    // Removal matches names with case.
    int index = IndexOf(key, false);
    if (index < 0)
        return false;
    Layer3DPtr layer = mLayers[index];
    mLayers.erase(mLayers.begin() + index);
    // The node leaves the scene graph before the layer detaches it, and layerRemoved records in
    // the shared context that a layer went away.
    if (layer->GetNode())
        mContext->layers->removeChild(layer->GetNode());
    layer->Detach();
    mContext->layerRemoved = true;
    OrderSurfaceLayers();
    return true;
}

void Layer3Ds::RemoveAll()
{
    // Removing index 0 until the list is empty sends each layer through RemoveAt, so each one is
    // detached and the surface order is recomputed each time.
    while (!mLayers.empty())
        RemoveAt(NerqVariant(0));
}

void Layer3Ds::OrderSurfaceLayers()
{
    // Layers without a node still take a position, so surface indices match list indices, not node
    // counts.
    for (int i = 0; i < GetCount(); ++i)
        if (osg::Node* node = mLayers[i]->GetNode())
            SetSurfaceListIndex(*node, i);
}
