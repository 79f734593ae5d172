// Small helpers of the maker's toolkit.
#pragma once

#include <base/NerqUnicodeString.h>

class KxToolkit {
public:
    // A new random GUID in the RFC 4122 version 4 text form, lower case
    // and without braces ("1b4e28ba-2fa1-4d2e-883f-0016d3cca427"), so that
    // it can stand in file names. Safe from any thread.
    static NerqUnicodeString CreateGuid();
};
