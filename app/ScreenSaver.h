// Screen-saver mode: the kaleidoscope in a window that another program owns.
#pragma once

// Draws into the X window (0: the root window) at its size, following its resizes, until
// the program is told to end or the window goes; returns the exit status.
int runScreenSaver(unsigned long window);
