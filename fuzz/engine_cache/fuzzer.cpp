// The viewer's local caches: the first byte picks a model cache profile (.scp), an image cache
// (.sci3d) or a terrain cache (.sct); the rest is the file.
#include "InputFile.h"

#include "caches/LayerLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    LoadedLayer layer;
    std::string error;
    switch (data[0] % 3) {
    case 0:
        LoadModelCache(fuzz::WriteInput("cache.scp", data + 1, size - 1), nullptr, layer, error);
        break;
    case 1:
        LoadImageCache(fuzz::WriteInput("cache.sci3d", data + 1, size - 1), layer, error);
        break;
    default:
        LoadTerrainCache(fuzz::WriteInput("cache.sct", data + 1, size - 1), layer, error);
        break;
    }
    return 0;
}
