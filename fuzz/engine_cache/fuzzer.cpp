// The viewer's local caches: the first byte picks a model cache profile (.scp), an image cache
// (.sci3d) or a terrain cache (.sct); the rest is the file, read from memory. The profile's name
// only gives the folder where its tiles and images would lie, and nothing lies there.
#include "caches/LayerLoader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    LoadedLayer layer;
    std::string error;
    switch (data[0] % 3) {
    case 0:
        LoadModelCacheBytes("/nonexistent/cache.scp", bytes, nullptr, layer, error);
        break;
    case 1:
        LoadImageCacheBytes("/nonexistent/cache.sci3d", bytes, layer, error);
        break;
    default:
        LoadTerrainCacheBytes("/nonexistent/cache.sct", bytes, layer, error);
        break;
    }
    return 0;
}
