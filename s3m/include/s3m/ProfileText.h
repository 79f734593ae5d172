// The number forms of the cache profiles: short ("%f"), long ("%.15f") and
// trimmed ("%.15f" without trailing zeros and dot), always with a dot.
#pragma once

#include <base/NerqUnicodeString.h>

NerqUnicodeString ProfileShortNumber(double value);
NerqUnicodeString ProfileLongNumber(double value);
// 12.5 for 12.500000000000000, 100 for 100.000000000000000.
NerqUnicodeString ProfileTrimmedNumber(double value);
