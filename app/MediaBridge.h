// Where the shell meets the desktop's media controls (desktop/MediaControls.h): started
// for the desktop run only, never as a screen saver, and served by the message loop
// between frames, so that their commands act on the drawing thread as keys do.
#pragma once

#include "app/Settings.h"

struct GLWindow;

// Offers the player on the session bus with the run's start settings; returns at once.
void startMediaControls(const Settings& start);
void stopMediaControls();
// Applies the commands that came, tells the bus what changed, and shows the listened
// track's note (with its line on stderr). Does nothing unless started.
void serviceMediaControls(GLWindow& window);
