// Synthesis of the fifteen tabla strokes: modal ringing over a noisy strike for the small
// drum, a gliding low boom for the large one. Output is 16-bit samples at 22050 Hz.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Stroke {
    std::string name;                // resource name, also the file name without ".raw"
    std::vector<std::int16_t> samples;
};

constexpr double strokeSampleRate = 22050.0;

// All fifteen strokes, in the tabla's stroke order, each exactly its recorded length.
std::vector<Stroke> makeStrokes();

// Headerless signed 16-bit big-endian bytes of the samples.
std::vector<unsigned char> bigEndianBytes(const std::vector<std::int16_t>& samples);
