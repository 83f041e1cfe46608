// What a video is to be: the command line's choices for one render.
#pragma once
#include <optional>
#include <string>

struct RenderOptions {
    std::string path;           // the video file to make
    double seconds = 60.0;      // its length with our music
    bool secondsGiven = false;  // with a song: at most this long
    int width = 1920, height = 1080;
    int fps = 60;
    int passes = 1;
    std::optional<unsigned> seed;  // the swarm's and the music's; from the time when unset
    std::optional<double> volumeDb;  // our music's
    std::string song;           // follow this song instead of our music
};
