/*
 * Parses a scene service's JSON answer into layer entries with rapidjson. The document must be an
 * object with a "layers" array; within it, items that are not objects or lack a string "name" are
 * skipped, a missing "dataName" takes the name, and a missing or non-integer "type" becomes -1.
 */
#include "network/ServiceLayersJson.h"

#include <rapidjson/document.h>

namespace engine {

namespace {

// Empty when the key is absent or its value is not a string, so a numeric "name" counts as no
// name.
std::string JsonText(const rapidjson::Value& object, const char* key)
{
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength())
                                                            : std::string();
}

} // namespace

bool ParseServiceLayers(const char* data, std::size_t size, std::vector<ServiceLayerEntry>& layers,
                        std::string& error)
{
    layers.clear();
    rapidjson::Document document;
    // Parses exactly size bytes, so the buffer needs no terminating null.
    document.Parse(data, size);
    // Member look-ups are only defined on objects: a server answering a number, a list or an
    // HTML page must be refused before any of them.
    if (document.HasParseError() || !document.IsObject()) {
        error = "the service's answer is not a list of layers";
        return false;
    }
    auto list = document.FindMember("layers");
    if (list == document.MemberEnd() || !list->value.IsArray()) {
        error = "the service's answer is not a list of layers";
        return false;
    }
    for (const rapidjson::Value& item : list->value.GetArray()) {
        if (!item.IsObject())
            continue;
        ServiceLayerEntry entry;
        entry.name = JsonText(item, "name");
        if (entry.name.empty())
            continue;
        entry.dataName = JsonText(item, "dataName");
        if (entry.dataName.empty())
            entry.dataName = entry.name;
        auto type = item.FindMember("type");
        entry.type = type != item.MemberEnd() && type->value.IsInt() ? type->value.GetInt() : -1;
        // Duplicate names are kept as separate entries, in the order the service gave them.
        layers.push_back(entry);
    }
    // An empty "layers" array still succeeds with no entries.
    return true;
}

} // namespace engine
