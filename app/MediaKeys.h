// The media controls' commands in the shell's own terms: the messages that do what each
// asks, as the keys do it (S for the sound, L back from listening, the close request for
// Quit). Pure, so the table is tested on its own.
#pragma once
#include <vector>

#include "app/Messages.h"
#include "desktop/MediaCommand.h"

// The messages for windowProc that carry out the command, given whether the sound is on
// and whether we listen; none when the program already does what is asked.
std::vector<Message> mediaMessages(MediaCommand command, bool soundOn, bool listening);
