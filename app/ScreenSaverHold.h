// The screen saver held off, on SDL2, while one of our own windows shows: SDL asks the
// desktop (org.freedesktop.ScreenSaver over D-Bus, else the X server) in the name and for
// the reason that platformStart gives it. Drawing thread only, as the video layer is.
#pragma once
#include <cstdint>

union SDL_Event;

// Holds the screen saver off, or lets it go; asks SDL only when that changes.
void holdScreenSaver(bool hold);
// Lets it go while the window with windowId is minimised or hidden, holds it again once
// the window shows.
void followWindowShown(const SDL_Event& event, std::uint32_t windowId);
