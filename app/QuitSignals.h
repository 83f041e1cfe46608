// SIGINT and SIGTERM as a request to quit: the first only sets a flag, which the
// message loop and the outer loop read; a second ends the process at once, removing the
// files still being made (see UnfinishedFiles.h) and saying so. SDL's own handlers for
// them are left out (see platformStart), so one path covers start-up, the music's
// pre-roll, a minimised window and the rebuild between modes alike.
#pragma once

// Catches SIGINT and SIGTERM from now on, unless the one was ignored when the program
// started; call before anything slow starts.
void installQuitSignals();
// True once either signal has arrived.
bool quitSignalled();
