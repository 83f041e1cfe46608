// Writing a frame as a new PNG file with its short text description.
#pragma once
#include <atomic>
#include <string>

// "snap_%03d_x_%03d_%d.png" from the picture size and the snapshot's number.
std::string snapshotFileName(int width, int height, int number);

// How many numbers, from the one asked for, a snapshot tries for a free name.
constexpr int snapshotNameTries = 10000;

// Saves width x height RGB pixels, rows tightly packed with the bottom row first (as
// OpenGL delivers them), as a new PNG file whose top row is the frame's top row. The
// file takes the first free name from `number` on and is created exclusively: nothing
// already there (an earlier run's snapshot, a symbolic link) is followed or replaced.
// number becomes the number taken. The picture is written under a hidden passing name in
// the same folder and takes its own name only once complete. On failure says why in one
// line on stderr, leaves no partial file behind and returns false. A hard stop removes
// the passing file (UnfinishedFiles.h); while it is there, *held, when given, is its
// handle there, and -1 otherwise, for another thread that cannot wait to remove it.
bool saveSnapshotPng(int width, int height, int& number, const unsigned char* rgbBottomUp,
                     std::atomic<int>* held = nullptr);
