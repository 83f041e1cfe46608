// Plays the generated music through the sound device for a number of blocks, at the
// program's own pace, so that a recording of the server's monitor can be checked.
// Usage: play_music [blocks]
#include <cstdlib>

#include "sound/MusicGenerator.h"

int main(int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 200;
    const LevelMeters* meters = nullptr;
    MusicGenerator::start(meters);
    for (int played = 0; played < blocks;)
        played += MusicGenerator::renderDueBlocks(meters);
    MusicGenerator::stop();
    return 0;
}
