// Text from outside (other programs' track names, UTF-8) in the overlay font's code page,
// Windows-1252, as the glyphs are made for it (GlyphSource.h).
#pragma once
#include <string>

// Each character the code page holds becomes its byte; any other becomes '?', and so does
// each byte of a broken sequence.
std::string toWindows1252(const std::string& utf8);
