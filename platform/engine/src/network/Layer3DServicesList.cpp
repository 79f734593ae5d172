/*
 * Loads the list of a scene's 3D layers from a scene service and hands out its entries by key.
 * Load starts a new loading on the shared scene context, fetches "scenes/<name>.json" below the
 * service address through that loading, and turns each parsed layer into an item; GetItem looks
 * items up afterwards.
 */
#include <engine/Layer3DServicesList.h>

#include "state/EngineText.h"
#include "network/HttpClient.h"
#include "network/ServiceLayersJson.h"
#include "state/SceneContext.h"

#include <engine/Layer3DServiceInfo.h>

#include <QDebug>

#include <boost/make_shared.hpp>

Layer3DServicesList::Layer3DServicesList(const std::shared_ptr<SceneContext>& context) : mContext(context) {}

bool Layer3DServicesList::Load(const std::string& url, const std::string& sceneName)
{
    // A failed or refused load leaves an empty list, never the previous scene's layers.
    mItems.clear();
    mLastError.clear();
    // A scene's layers are loaded after its list: they belong to this loading.
    mContext->loading.Begin();
    QByteArray body;
    QString path = "scenes/" + QString::fromStdString(engine::EncodeUrlPath(sceneName)) + ".json";
    // A '/' would split the name into several encoded segments and reach a file outside "scenes/",
    // so such names are refused before any request.
    if (url.empty() || sceneName.empty() || sceneName.find('/') != std::string::npos) {
        mLastError = "a service address and a scene name are needed";
    } else if (mContext->loading.Get(engine::ServicePath(url, path), mContext->networkTimeoutMs, body, mLastError)) {
        std::vector<engine::ServiceLayerEntry> layers;
        if (engine::ParseServiceLayers(body.constData(), std::size_t(body.size()), layers, mLastError)) {
            for (const engine::ServiceLayerEntry& layer : layers)
                mItems.push_back(boost::make_shared<Layer3DServiceInfo>(layer.name, layer.dataName, layer.type));
        }
    }
    if (!mLastError.empty())
        qDebug().noquote() << "scene service:" << QString::fromStdString(mLastError);
    // True also when the answer parses with no layers, so an empty list is not an error by itself.
    return mLastError.empty();
}

Layer3DServiceInfoPtr Layer3DServicesList::GetItem(const NerqVariant& key) const
{
    int index = engine::FindByKey(key, GetCount(),
                                  [this](int i) -> const std::string& { return mItems[i]->GetNameUtf8(); });
    if (index >= 0)
        return mItems[index];
    // When no item matches, a stand-alone info named after the asked string (empty for a
    // non-string key) with type -1 is returned, so callers always get an object.
    std::string asked = key.GetType() == NerqVariant::String ? key.GetString().ToStd(250) : std::string();
    return boost::make_shared<Layer3DServiceInfo>(asked, asked, -1);
}
