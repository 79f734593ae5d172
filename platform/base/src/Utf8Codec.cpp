/*
 * Converts UTF-8 to UTF-16 and back by decoding each unit or sequence to a code point, then
 * re-encoding it through the two append helpers. Utf8ToUtf16 takes three things from the lead
 * byte: the sequence length, its payload bits and the smallest code point that length may carry.
 * It then folds in continuation bytes six bits at a time. Utf16ToUtf8 joins a high surrogate with
 * a low surrogate that follows it before encoding.
 */
#include "Utf8Codec.h"

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Values of 0x10000 and above become a surrogate pair. For U+1F600, 0xF600 is left, giving 0xD800
// + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

// Picks the shortest form for the value; for example, U+00FC becomes 0xC3 0xBC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(const std::string& bytes)
{
    std::u16string out;
    // Each UTF-16 unit, including a replacement, comes from at least one byte, so the byte count
    // is an upper bound on the output length.
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, cp = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, cp = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, cp = lead & 0x07, minimum = 0x10000;
        }
        // A bad sequence costs one replacement and resumes at the first byte
        // that cannot continue it.
        std::size_t next = i + 1;
        // Leads outside the three ranges, such as 0xC0, 0xF5 or a stray continuation byte, leave
        // length 0 and so count as a one-byte bad sequence.
        bool valid = length != 0;
        for (int k = 1; valid && k < length; ++k) {
            // Past the end a 0 is read, which fails the continuation test, so a truncated sequence
            // ends as one replacement without reading beyond the string.
            const unsigned char c = next < n ? static_cast<unsigned char>(bytes[next]) : 0;
            if ((c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
            ++next;
        }
        // The minimum rejects overlong forms: 0xE0 0x80 0xAF decodes to 0x2F, which is below
        // 0x800. 0xF4 0x90 0x80 0x80 gives 0x110000, which is above the range.
        if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        AppendUtf16(out, valid ? cp : Replacement);
        i = next;
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        // A high surrogate combines only with a low one directly after it. Otherwise the else
        // branch replaces it, and the following unit is read on its own in the next iteration.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = Replacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}
