// Baseline JPEG compression of 8-bit grey or RGB pixels into bytes, through libjpeg.
#pragma once
#include <string>
#include <vector>

struct JpegMarker {
    int code;            // JPEG_APP0 + n
    std::string data;    // segment contents
};

struct JpegOptions {
    int quality = 92;
    unsigned restartInterval = 0;     // in MCUs; 0 writes no restart markers
    std::vector<JpegMarker> markers;  // written after the JFIF header
};

// Rows top first, `channels` bytes per pixel (1: grey, 3: RGB stored as YCbCr 4:2:0).
std::vector<unsigned char> compressJpeg(const std::vector<unsigned char>& pixels, int width,
                                        int height, int channels, const JpegOptions& options);
