// Text crossing the engine's interface: names are kept as UTF-8 inside and handed out as
// NerqUnicodeString (charset 250); list keys are names or indices.
#pragma once

#include <base/NerqUnicodeString.h>
#include <base/NerqVariant.h>

#include <string>

namespace engine {

NerqUnicodeString ToUnicode(const std::string& utf8);

// Index a key selects in a list of size count, or -1: an integer key is an index; a text key is
// matched against the names given by nameAt.
template <typename NameAt>
int FindByKey(const NerqVariant& key, int count, NameAt nameAt, bool ignoreCase = false);

bool SameName(const std::string& a, const std::string& b, bool ignoreCase);

template <typename NameAt>
int FindByKey(const NerqVariant& key, int count, NameAt nameAt, bool ignoreCase)
{
    if (key.GetType() == NerqVariant::Integer) {
        int index = key.GetInteger();
        return index >= 0 && index < count ? index : -1;
    }
    if (key.GetType() != NerqVariant::String)
        return -1;
    std::string name = key.GetString().ToStd(250);
    for (int i = 0; i < count; ++i) {
        if (SameName(nameAt(i), name, ignoreCase))
            return i;
    }
    return -1;
}

} // namespace engine
