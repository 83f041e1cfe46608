// The program's audio output: the default sound device, or, when it cannot be opened,
// a silent output at the same pace, announced by one line on stderr.
#pragma once
#include <memory>

#include "sound/AudioOutput.h"

std::unique_ptr<AudioOutput> openSoundDevice();
