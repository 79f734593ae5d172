// Switches the calling thread to the C locale for the scope's lifetime, so
// that C library number parsing and formatting use a dot whatever locale Qt
// set for the process. uselocale touches neither other threads nor the
// global locale.
#pragma once

#include <locale.h>

class CLocaleScope {
public:
    CLocaleScope();
    ~CLocaleScope();
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};
