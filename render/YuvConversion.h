// The picture read back from OpenGL (RGBA bytes, bottom row first) as the encoders'
// 4:2:0 YUV with BT.709's coefficients in limited range, top row first. Each chroma
// sample is the mean of its 2 x 2 pixels. A plain loop the compiler vectorises: on the
// software renderer's machine it is several times faster than libswscale's general path
// for this pair of formats.
#pragma once
#include <cstdint>

struct YuvPlanes {
    std::uint8_t* data[3];  // Y, U (Cb), V (Cr)
    int stride[3];
};

// width and height even; rows `firstRow` (from the top) up to `endRow`, both even, so
// that the picture can be converted in bands by several threads.
void rgbaToYuv420(const std::uint8_t* rgba, int width, int height, const YuvPlanes& out, int firstRow,
                  int endRow);
