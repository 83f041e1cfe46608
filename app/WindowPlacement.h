// Where the window goes on a desktop of one or more displays: plain arithmetic in
// desktop coordinates, with no windowing system behind it (Platform.cpp asks SDL for the
// displays and the pointer, and places the window by these answers).
#pragma once
#include <vector>

// A rectangle in desktop coordinates; displays may start left of or above the origin.
struct ScreenBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What a window manager adds around a framed window's client area.
struct FrameBorders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};

// The display holding the point (x, y): each holds its left and top edges, not its right
// and bottom ones. The primary, 0, when none does.
int displayHolding(const std::vector<ScreenBox>& displays, int x, int y);

// The client area of the window on a display. Full screen covers the display exactly.
// Framed, the client area is 8 pixels narrower and 64 lower than the display (room for a
// frame and a taskbar), placed so that the window with its frame is centred.
ScreenBox clientBox(const ScreenBox& display, bool fullscreen, const FrameBorders& frame = {});
