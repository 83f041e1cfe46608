/*
 * Maps the two flags to what a media player displays: the status depends on both, title and track
 * path on listening alone, so muting leaves the track unchanged.
 */
#include "desktop/PlayerState.h"

bool playing(const PlayerState& state)
{
    return state.soundOn && !state.listening;
}

const char* playbackStatus(const PlayerState& state)
{
    return playing(state) ? "Playing" : "Paused";
}

const char* trackTitle(const PlayerState& state)
{
    return state.listening ? "Prismoth is listening to the desktop" : "Generative music";
}

const char* trackId(const PlayerState& state)
{
    return state.listening ? "/io/github/prismoth/Prismoth/track/listening"
                           : "/io/github/prismoth/Prismoth/track/music";
}
