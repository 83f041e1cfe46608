#include "desktop/PlainText.h"

namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char bell = 0x07;

// The length of the UTF-8 sequence that starts at text[i], 0 when it is none.
std::size_t sequenceLength(const std::string& text, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                                    : c >= 0xF0 && c < 0xF5   ? 4
                                                              : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// The code point of a C1 control (U+0080 to U+009F) at text[i], 0 when it is none.
unsigned c1At(const std::string& text, std::size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const unsigned char next = static_cast<unsigned char>(text[i + 1]);
    return lead == 0xC2 && next >= 0x80 && next <= 0x9F ? next : 0;
}

// Where a terminal sequence that starts at text[i] (its introducer taken already,
// `kind` '[' or ']' or 0 for a single character) ends.
std::size_t skipSequence(const std::string& text, std::size_t i, char kind)
{
    if (kind == '[') {
        // Parameters and intermediates, then one final byte.
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c >= 0x40 && c <= 0x7E)
                return i + 1;
            // Not of the sequence: it was broken off, and this is read on its own.
            if (c < 0x20 || c > 0x3F)
                return i;
            ++i;
        }
        return i;
    }
    if (kind == ']') {
        // A string up to BEL or the string terminator.
        while (i < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == bell)
                return i + 1;
            if (c == escape && i + 1 < text.size() && text[i + 1] == '\\')
                return i + 2;
            if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x9C)
                return i + 2;
            ++i;
        }
        return i;
    }
    return i;
}

}  // namespace

std::string plainText(const std::string& text, std::size_t maxChars)
{
    static const std::string ellipsis = "\u2026";
    std::string plain;
    if (maxChars == 0)
        return plain;
    std::size_t chars = 0;
    std::size_t lastFit = 0;  // the length of plain when it held maxChars - 1 characters
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == escape) {
            const char kind = i + 1 < text.size() ? text[i + 1] : 0;
            if (kind == '[' || kind == ']')
                i = skipSequence(text, i + 2, kind);
            else
                i += i + 1 < text.size() ? 2 : 1;
            continue;
        }
        const std::size_t length = sequenceLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (length == 2 && c1At(text, i)) {
            const unsigned code = c1At(text, i);
            i += 2;
            if (code == 0x9B)
                i = skipSequence(text, i, '[');
            else if (code == 0x9D)
                i = skipSequence(text, i, ']');
            continue;
        }
        std::string piece;
        if (c == '\n' || c == '\t' || c == '\r')
            piece = " ";
        else if (c < 0x20 || c == 0x7F)
            piece.clear();
        else
            piece = text.substr(i, length);
        i += length;
        if (piece.empty())
            continue;
        if (chars + 1 == maxChars)
            lastFit = plain.size();
        if (chars == maxChars) {
            // One more than fits: the last that fitted gives way to the mark.
            plain.resize(lastFit);
            return plain + ellipsis;
        }
        plain += piece;
        ++chars;
    }
    return plain;
}

std::size_t charCount(const std::string& text)
{
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}
