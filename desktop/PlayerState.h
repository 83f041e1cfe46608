// The program's state as a media player shows it: our music playing, resting (the sound
// off) or given way to the desktop's own sound (listening). Pure; no bus here.
#pragma once
#include <string>

struct PlayerState {
    bool soundOn = true;
    bool listening = false;

    bool operator==(const PlayerState& other) const
    {
        return soundOn == other.soundOn && listening == other.listening;
    }
    bool operator!=(const PlayerState& other) const { return !(*this == other); }
};

// True while our music is heard: the sound on and not listening.
bool playing(const PlayerState& state);
// "Playing" or "Paused", as MPRIS names them.
const char* playbackStatus(const PlayerState& state);
// The title of the one "track" we play: the music, or word that we listen instead.
const char* trackTitle(const PlayerState& state);
// An object path that names the track, a new one when listening starts or ends.
const char* trackId(const PlayerState& state);
