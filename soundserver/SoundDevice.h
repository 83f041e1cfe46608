// The program's audio output: the default sound output through the desktop's sound
// server, found and watched in the background; while there is none, or the sound is
// switched off, the music goes on silently at the same pace.
#pragma once
#include <memory>

#include "soundserver/AudioOutput.h"

std::unique_ptr<AudioOutput> openSoundDevice(bool silenced);
