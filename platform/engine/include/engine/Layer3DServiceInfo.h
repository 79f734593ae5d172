// One layer listed by an online scene service.
#pragma once

#include <engine/EngineTypes.h>

#include <base/NerqUnicodeString.h>

#include <string>

class Layer3DServiceInfo
{
public:
    Layer3DServiceInfo(const std::string& name, const std::string& dataName, int type)
        : mName(name), mDataName(dataName), mType(type) {}

    NerqUnicodeString GetName() const;
    NerqUnicodeString GetDataName() const;
    // The layer type code; negative for an item that cannot be used (a name the list lacks).
    int GetType() const { return mType; }
    const std::string& GetNameUtf8() const { return mName; }
    const std::string& GetDataNameUtf8() const { return mDataName; }

private:
    std::string mName;
    std::string mDataName;
    int mType;
};
