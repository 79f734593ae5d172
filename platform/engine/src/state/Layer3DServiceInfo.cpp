/*
 * Returns the service info's UTF-8 name and data name as NerqUnicodeString.
 */
#include <engine/Layer3DServiceInfo.h>

#include "state/EngineText.h"

NerqUnicodeString Layer3DServiceInfo::GetName() const
{
    return engine::ToUnicode(mName);
}

NerqUnicodeString Layer3DServiceInfo::GetDataName() const
{
    return engine::ToUnicode(mDataName);
}
