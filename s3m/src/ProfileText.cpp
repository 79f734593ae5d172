// Number forms of the cache profiles.
#include <s3m/ProfileText.h>

NerqUnicodeString ProfileShortNumber(double value)
{
    NerqUnicodeString text;
    // "%f" always gives six decimals, so 1.5 becomes "1.500000".
    text.Format("%f", value);
    return text;
}

NerqUnicodeString ProfileLongNumber(double value)
{
    NerqUnicodeString text;
    text.Format("%.15f", value);
    return text;
}

NerqUnicodeString ProfileTrimmedNumber(double value)
{
    std::u16string text = ProfileLongNumber(value).Utf16();
    // Zeros are trimmed only after a point: 2.5 gives "2.5" and 3.0 gives "3".
    if (text.find(u'.') != std::u16string::npos) {
        while (!text.empty() && text.back() == u'0')
            text.pop_back();
        if (!text.empty() && text.back() == u'.')
            text.pop_back();
    }
    return NerqUnicodeString(text);
}
