// Text from another program made fit to show: one line of printable characters, of a
// bounded length, whatever was sent.
#pragma once
#include <cstddef>
#include <string>

// The text without control characters (C0, DEL, C1), the terminal sequences they start
// (ESC [ … final, ESC ] … BEL or ESC \, ESC and one more) and bytes that are not UTF-8;
// a line break or tab becomes a space. At most maxChars characters: a longer text is cut
// and ends in "…". Reads no further than it needs.
std::string plainText(const std::string& text, std::size_t maxChars);

// The number of characters (code points) in UTF-8 text.
std::size_t charCount(const std::string& text);
