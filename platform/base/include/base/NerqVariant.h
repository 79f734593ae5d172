// NerqVariant: the key by which the scene engine's lists find an item, either
// a name or an integer index. A default variant holds neither.
#pragma once

#include <base/NerqUnicodeString.h>

class NerqVariant {
public:
    enum Type { Null, Integer, String };

    NerqVariant() = default;
    NerqVariant(int value) { Set(value); }
    NerqVariant(const NerqUnicodeString& name) { Set(name); }

    void Set(int value);
    void Set(const NerqUnicodeString& name);
    void Clear();

    Type GetType() const { return m_type; }
    // The integer held, or 0 when the variant holds a name or nothing.
    int GetInteger() const { return m_type == Integer ? m_integer : 0; }
    // The name held, or "" when the variant holds an integer or nothing.
    const NerqUnicodeString& GetString() const { return m_string; }

    friend bool operator==(const NerqVariant& a, const NerqVariant& b)
    {
        return a.m_type == b.m_type && a.m_integer == b.m_integer && a.m_string == b.m_string;
    }
    friend bool operator!=(const NerqVariant& a, const NerqVariant& b) { return !(a == b); }

private:
    Type m_type = Null;
    int m_integer = 0;
    NerqUnicodeString m_string;
};
