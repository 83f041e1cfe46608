// One decoded picture and the OpenGL texture made from it. The record owns `pixels`
// from decoding until makeTexture releases them; all zeros means nothing loaded.
#pragma once
#include <cstdint>

struct MaskedImage {
    unsigned char* pixels = nullptr;  // rows top first, no padding; malloc'd
    std::uint32_t bitsPerPixel = 0;   // 32 merged, 8 x channels when loaded alone
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t texture = 0;        // GL name, 0 until made
};
