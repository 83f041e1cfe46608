// SIGINT and SIGTERM as a request to quit: the handler only sets a flag, which the
// message loop and the outer loop read. SDL's own handlers for them are left out
// (see platformStart), so one path covers start-up, the music's pre-roll, a minimised
// window and the rebuild between modes alike.
#pragma once

// Catches SIGINT and SIGTERM from now on, unless the one was ignored when the program
// started; call before anything slow starts.
void installQuitSignals();
// True once either signal has arrived.
bool quitSignalled();
