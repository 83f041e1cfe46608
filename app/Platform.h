// The thin platform layer on SDL2: what the shell needs of a windowing system and
// nothing more. It gives the displays, one top-level window (borderless and on top over
// one whole display, or framed, resizable and centred on one) with a double-buffered
// RGBA OpenGL compatibility context and a 16-bit depth buffer, the window's messages, a
// message queue one can post to, message boxes, and the screen saver held off. It never
// draws; the frame clock's counter lives with the scene (scene/FrameClock.h). As a
// screen saver it takes over a window another program owns instead (ForeignWindow.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "app/Messages.h"
#include "app/WindowPlacement.h"

struct SDL_Window;

struct NativeWindow {
    SDL_Window* window = nullptr;
    void* context = nullptr;   // the OpenGL context
    std::uint32_t id = 0;      // messages are addressed by it
};

struct DesktopSize {
    int width = 0;
    int height = 0;
};

// Starts the video layer, which leaves the screen saver alone: the screen saver and
// display power-down are held off while a window of our own shows (openWindow), not while
// it is minimised or hidden, and never as a screen saver (openForeignWindow). It is
// Wayland's where a Wayland display answers, else X11's, unless SDL_VIDEODRIVER names
// one; x11Only for drawing into another program's X window.
bool platformStart(bool x11Only = false);
// True in a Wayland session that offers no X display.
bool waylandAlone();
void platformStop();

// Size of the primary display.
DesktopSize desktopSize();
// The displays' boxes on the desktop, the primary first; empty if they cannot be read.
std::vector<ScreenBox> displayBoxes();
// The display holding the pointer, else the primary.
int pointerDisplay();
// The display the window is on, by its centre; -1 if that cannot be told.
int windowDisplay(const NativeWindow& w);
// Vertical dots per inch of the window's display; 96 where the display does not say.
int displayDpi(const NativeWindow& w);

// Where a framed window's client area starts on the desktop, and its frame's left and top.
struct WindowSpot {
    int x = 0;
    int y = 0;
    int frameLeft = 0;
    int frameTop = 0;
};

// Opens the window on the display with its context made current: the desktop's full
// screen on that display, or framed and centred on it (see clientBox), or framed at
// framedAt where given. On failure undoes what was made.
bool openWindow(NativeWindow& w, const char* title, const ScreenBox& display, bool fullscreen,
                const WindowSpot* framedAt = nullptr);
// Where the framed window is now; false for a full-screen one or none.
bool windowSpot(const NativeWindow& w, WindowSpot& at);
// The pixels drawn into: more than the window's size on a scaled Wayland display.
DesktopSize drawableSize(const NativeWindow& w);
// Drawable pixels to a unit of the window's size; 1 where they are the same.
double pixelScale(const NativeWindow& w);
void closeWindow(NativeWindow& w);
void showCursor(bool shown);
void setWindowTitle(const NativeWindow& w, const char* title);
void swapBuffers(const NativeWindow& w);
// Asks for swaps that wait for the display: adaptive first (a late frame tears rather
// than waits a whole refresh), then plain; 0 refreshes asks for swaps that never wait.
// Returns the interval granted, 0 for none;
// the driver's answer is only a hint (a virtual display grants it and never waits).
int requestVsync(const NativeWindow& w, int refreshes);
// The refresh rate of the window's display in Hz; 0 where it reports none.
double displayRefreshHz(const NativeWindow& w);
// Waits on the steady clock until steadyNs, at most maxNs; the frames' timer.
void sleepUntil(std::int64_t steadyNs, std::int64_t maxNs);

// Takes the next message for the window, if one is waiting.
bool peekMessage(const NativeWindow& w, Message& out);
// Blocks until any message or event arrives, or a tenth of a second has passed; takes
// nothing.
void waitMessage();
// Blocks until any message or event arrives or the steady clock reaches steadyNs, at most
// a tenth of a second; takes nothing.
void waitMessageUntil(std::int64_t steadyNs);
// Queues a message to the window behind those already waiting.
bool postMessage(const NativeWindow& w, const Message& m);

// Shows text with the caption "Error" and a warning icon, and writes it to stderr.
void messageBox(const char* text);

// Screen-saver mode (ForeignWindow.cpp): draws into an X window that another program
// owns, 0 meaning the root window, and gives its size. The window keeps its visual; its
// size changes arrive as messages, its keys and pointer are not read, and the screen
// saver is not held off. On failure says why in one line and undoes what was made.
bool openForeignWindow(NativeWindow& w, unsigned long id, int& width, int& height);
void closeForeignWindow(NativeWindow& w);
// True once the foreign window has been destroyed or can no longer be drawn into.
bool foreignWindowLost();
