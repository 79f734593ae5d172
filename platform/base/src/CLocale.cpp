/*
 * Creates the C locale object once per process; CLocaleScope switches the calling thread to it and
 * back.
 */
#include "CLocale.h"

#include <base/CLocaleScope.h>

#include <stdexcept>

locale_t CLocale()
{
    // If newlocale fails, the exception leaves the static uninitialised, so the next call tries
    // again.
    static const locale_t locale = [] {
        locale_t created = newlocale(LC_ALL_MASK, "C", locale_t(0));
        if (created == locale_t(0))
            throw std::runtime_error("cannot create the C locale");
        return created;
    }();
    return locale;
}

CLocaleScope::CLocaleScope() : m_previous(uselocale(CLocale())) {}

CLocaleScope::~CLocaleScope()
{
    uselocale(m_previous);
}
