// Embedded JPEG pictures into OpenGL textures: the button atlas (colour merged with a
// grey mask as alpha) and the logo (one grey channel, alpha only). Decoding runs from
// memory through libjpeg; the GL context must be current for the loaders.
#pragma once
#include "common/Resources.h"
#include "scene/MaskedImage.h"

// Decodes the two resources into one RGBA picture (alpha from the mask) and makes its
// texture. False, with no texture, when either is missing or fails to decode.
bool loadMaskedImage(MaskedImage& image, const char* colourName, const char* maskName);
// Decodes one resource with its samples unchanged and makes its texture.
bool loadImage(MaskedImage& image, const char* name);
// Texture with its whole mipmap chain from the decoded pixels, which it releases.
bool makeTexture(MaskedImage& image);

// The decoding steps of the loaders, from bytes already found. They fill pixels,
// bitsPerPixel, width and height; on failure they release what they decoded and give
// false after libjpeg's message on stderr. A stream that ends early fails too.
bool decodeMaskedImage(MaskedImage& image, ResourceBytes colour, ResourceBytes mask);
bool decodeImage(MaskedImage& image, ResourceBytes bytes);
