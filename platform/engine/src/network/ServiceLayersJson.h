// Reads a scene service's answer (the JSON list of a scene's layers) from its bytes, so that
// whatever a server sends is judged by one function that never trusts the document's shape.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct ServiceLayerEntry
{
    std::string name;
    std::string dataName;   // the name when the service gives none
    int type = -1;
};

// False with a reason when the bytes are not a JSON object with a "layers" array; entries that
// are not objects or have no name are left out.
bool ParseServiceLayers(const char* data, std::size_t size, std::vector<ServiceLayerEntry>& layers,
                        std::string& error);

} // namespace engine
