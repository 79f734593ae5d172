/*
 * Each setter sets the type tag and resets the other payload, so a variant holds only one value.
 */
#include <base/NerqVariant.h>

void NerqVariant::Set(int value)
{
    m_type = Integer;
    m_integer = value;
    m_string.Empty();
}

void NerqVariant::Set(const NerqUnicodeString& name)
{
    m_type = String;
    m_integer = 0;
    m_string = name;
}

void NerqVariant::Clear()
{
    m_type = Null;
    m_integer = 0;
    m_string.Empty();
}
