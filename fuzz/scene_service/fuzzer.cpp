// A scene service's answer: the list of a scene's layers.
#include "network/ServiceLayersJson.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<engine::ServiceLayerEntry> layers;
    std::string error;
    engine::ParseServiceLayers(reinterpret_cast<const char*>(data), size, layers, error);
    return 0;
}
