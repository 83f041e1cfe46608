// What a video file is made of, chosen by the name's extension: the container, the
// picture's and the sound's encoders (FFmpeg's names) and how each is set up.
#pragma once
#include <string>

struct VideoFormat {
    const char* extension;     // with its dot, lower case
    const char* muxer;         // FFmpeg's name of the container
    const char* videoEncoder;  // FFmpeg's name of the encoder
    const char* videoName;     // for people
    const char* audioEncoder;
    const char* audioName;
    int audioRate;             // the sound's rate in the file; 0 keeps the source's own
    long audioBitRate;         // bits a second; 0 for a lossless encoder
    bool faststart;            // the index goes before the media, for playing while loading
};

// The format for a file name by its extension, in any case; null for any other.
const VideoFormat* videoFormatFor(const std::string& path);
// The extensions with what they hold, for the line that rejects another one.
std::string videoFormatList();
