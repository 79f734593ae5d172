// The layers of one scene of an online scene service, read over HTTP.
#pragma once

#include <engine/EngineTypes.h>

#include <base/NerqVariant.h>

#include <memory>
#include <string>
#include <vector>

struct SceneContext;

class Layer3DServicesList
{
public:
    explicit Layer3DServicesList(const std::shared_ptr<SceneContext>& context);

    // Reads the scene's layer list from the service at url. False (and an empty list) when
    // the host cannot be reached in time, the scene is unknown or the answer is not a list.
    bool Load(const std::string& url, const std::string& sceneName);
    // Why the last Load failed, for diagnostics; empty after a success.
    const std::string& GetLastError() const { return mLastError; }

    int GetCount() const { return static_cast<int>(mItems.size()); }
    // By name (a text variant) or by index (an integer variant). A key that matches nothing
    // gives an item of type -1 that carries the asked name.
    Layer3DServiceInfoPtr GetItem(const NerqVariant& key) const;

private:
    std::shared_ptr<SceneContext> mContext;
    std::vector<Layer3DServiceInfoPtr> mItems;
    std::string mLastError;
};
