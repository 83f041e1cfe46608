// Writing a frame as a PNG file with its short text description.
#pragma once
#include <string>

// "snap_%03d_x_%03d_%d.png" from the picture size and the snapshot's number.
std::string snapshotFileName(int width, int height, int number);

// Writes width x height RGB pixels, rows tightly packed with the bottom row first (as
// OpenGL delivers them), so that the file's top row is the frame's top row. On failure
// says why on stderr, leaves no partial file behind and returns false.
bool writeSnapshotPng(const std::string& fileName, int width, int height,
                      const unsigned char* rgbBottomUp);
