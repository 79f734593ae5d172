// Opens a cache for a layer list, from a local file or from a scene service, by its kind.
#pragma once

#include "caches/LayerLoader.h"

#include <string>

struct SceneContext;

enum class CacheKind { Model, Image, Terrain };

// The kind a local file's suffix names (".scp", ".sci3d", ".sct"); false for any other suffix.
bool CacheKindOfFile(const std::string& path, CacheKind& kind);
// The kind a service layer type stands for: 1 image, 8 terrain, anything else a model cache.
CacheKind CacheKindOfType(int type);

bool OpenLocalCache(const std::string& path, CacheKind kind, LoadedLayer& layer, std::string& error);
// Fetches the layer's profile (and its image) from the service into a download folder of the
// scene; model tiles are then read from the service as the camera needs them.
bool OpenServiceCache(SceneContext& context, const std::string& url, const std::string& dataName, CacheKind kind,
                      LoadedLayer& layer, std::string& error);
