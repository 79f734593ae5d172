// The "C" locale as a locale object, so that number formatting and parsing
// can use it without touching the process-wide locale that Qt sets.
#pragma once

#include <locale.h>

locale_t CLocale();
