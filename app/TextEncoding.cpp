/*
 * Decodes UTF-8 one sequence at a time, and hands each code point that passes the checks to
 * windows1252Byte for its single byte.
 */
#include "app/TextEncoding.h"

#include "app/GlyphSource.h"

namespace {

// The byte for a code point, or '?'.
char windows1252Byte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // These bytes follow no formula, so they are searched: the euro sign, U+20AC, is 0x80.
    for (int code = 0x80; code < 0xA0; ++code)
        if (windows1252ToUnicode(static_cast<unsigned char>(code)) == c)
            return static_cast<char>(code);
    return '?';
}

}  // namespace

std::string toWindows1252(const std::string& utf8)
{
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool whole = length > 0 && i + length <= utf8.size();
        for (int k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms and the surrogates are no characters.
        static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 AF decodes to 0x2F, below the 0x80 that two bytes must reach, so it is refused.
        if (whole && (c < least[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            whole = false;
        if (!whole) {
            out += '?';
            // Only one byte is passed over, so a good character after a broken lead survives: E2
            // 41 gives "?A".
            ++i;
            continue;
        }
        out += windows1252Byte(c);
        i += length;
    }
    return out;
}
