// The "Prismoth" wordmark as a grey picture, white letters on black.
#pragma once
#include <string>
#include <vector>

struct Wordmark {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> grey;  // rows top first
};

// Renders `text` as large as fits `width` by `height` with a small margin, centred.
// Returns an empty picture (and writes one line on stderr) when no font can be used.
Wordmark renderWordmark(const std::string& text, int width, int height);
