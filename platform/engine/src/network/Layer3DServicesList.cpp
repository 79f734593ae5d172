#include <engine/Layer3DServicesList.h>

#include "state/EngineText.h"
#include "network/HttpClient.h"
#include "state/SceneContext.h"

#include <engine/Layer3DServiceInfo.h>

#include <QDebug>

#include <rapidjson/document.h>

#include <boost/make_shared.hpp>

namespace {

std::string JsonText(const rapidjson::Value& object, const char* key)
{
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : std::string();
}

} // namespace

Layer3DServicesList::Layer3DServicesList(const std::shared_ptr<SceneContext>& context) : mContext(context) {}

bool Layer3DServicesList::Load(const std::string& url, const std::string& sceneName)
{
    mItems.clear();
    mLastError.clear();
    // A scene's layers are loaded after its list: they belong to this loading.
    mContext->loading.Begin();
    QByteArray body;
    QString path = "scenes/" + QString::fromStdString(engine::EncodeUrlPath(sceneName)) + ".json";
    if (url.empty() || sceneName.empty() || sceneName.find('/') != std::string::npos) {
        mLastError = "a service address and a scene name are needed";
    } else if (mContext->loading.Get(engine::ServicePath(url, path), mContext->networkTimeoutMs, body, mLastError)) {
        rapidjson::Document document;
        document.Parse(body.constData(), body.size());
        auto layers = document.IsObject() ? document.FindMember("layers") : document.MemberEnd();
        if (document.HasParseError() || !document.IsObject() || layers == document.MemberEnd() ||
            !layers->value.IsArray()) {
            mLastError = "the service's answer is not a list of layers";
        } else {
            for (const rapidjson::Value& item : layers->value.GetArray()) {
                if (!item.IsObject())
                    continue;
                std::string name = JsonText(item, "name");
                if (name.empty())
                    continue;
                std::string dataName = JsonText(item, "dataName");
                auto type = item.FindMember("type");
                int code = type != item.MemberEnd() && type->value.IsInt() ? type->value.GetInt() : -1;
                mItems.push_back(boost::make_shared<Layer3DServiceInfo>(name, dataName.empty() ? name : dataName, code));
            }
        }
    }
    if (!mLastError.empty())
        qDebug().noquote() << "scene service:" << QString::fromStdString(mLastError);
    return mLastError.empty();
}

Layer3DServiceInfoPtr Layer3DServicesList::GetItem(const NerqVariant& key) const
{
    int index = engine::FindByKey(key, GetCount(),
                                  [this](int i) -> const std::string& { return mItems[i]->GetNameUtf8(); });
    if (index >= 0)
        return mItems[index];
    std::string asked = key.GetType() == NerqVariant::String ? key.GetString().ToStd(250) : std::string();
    return boost::make_shared<Layer3DServiceInfo>(asked, asked, -1);
}
