// The program's audio output: the default sound device, found and watched in the
// background; while there is none the music goes on silently at the same pace.
#pragma once
#include <memory>

#include "sound/AudioOutput.h"

std::unique_ptr<AudioOutput> openSoundDevice();
