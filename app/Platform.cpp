// The SDL2 side of the platform layer. Messages posted by the program travel in SDL's
// own queue as user events, so they keep their order with the window's events.
#include "app/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/EventTranslation.h"
#include "app/ScreenSaverHold.h"
#include "app/SoftwareRendererThreads.h"

namespace {

// How long an idle wait for messages lasts at most; flags set outside the queue (a quit
// signal) are seen within it.
constexpr int waitBoundMs = 100;

std::uint32_t postedType()
{
    static const std::uint32_t type = SDL_RegisterEvents(1);
    return type;
}

void setContextAttributes(bool stereo)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STEREO, stereo ? 1 : 0);
}

// A Wayland display is found in the session's runtime folder, or handed over as a socket;
// without either, trying one only puts a complaint on stderr.
bool waylandReachable()
{
    const char* runtime = SDL_getenv("XDG_RUNTIME_DIR");
    const char* socket = SDL_getenv("WAYLAND_SOCKET");
    return (runtime && *runtime) || (socket && *socket);
}

}  // namespace

bool platformStart(bool x11Only)
{
    // SDL takes X11 whenever DISPLAY is set, even in a Wayland session, where the window
    // would then be upscaled and its full screen the X server's. Native Wayland first, X11
    // where Wayland cannot be had; a driver the user names rules.
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    if (!named || !*named)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x11Only || !waylandReachable() ? "x11" : "wayland,x11");
    // SIGINT and SIGTERM are ours (app/QuitSignals.h): SDL's handlers would only turn
    // them into a queued event while its video layer runs, and not at all before or after.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Named so, where the desktop lists who holds the screen saver off.
    SDL_SetHint(SDL_HINT_APP_NAME, "Prismoth");
    SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Showing the kaleidoscope");
    // SDL would hold the screen saver off from its start, in every mode; ours is held only
    // while a window of our own shows (ScreenSaverHold), never as the screen saver itself.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Neither display answered; a driver the user named says why it failed.
        if (!named || !*named)
            std::fprintf(stderr, "Prismoth: no display to open a window on\n");
        else
            std::fprintf(stderr, "Prismoth: %s\n", SDL_GetError());
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing and take no keys;
    // the program would then run unseen and never end. Only take them when asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!named || !*named) &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr, "Prismoth: no display to open a window on\n");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    limitSoftwareRendererThreads();
    postedType();
    return true;
}

void platformStop()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

DesktopSize desktopSize()
{
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) != 0)
        return {};
    return {bounds.w, bounds.h};
}

std::vector<ScreenBox> displayBoxes()
{
    std::vector<ScreenBox> boxes;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect r{};
        if (SDL_GetDisplayBounds(i, &r) != 0)
            break;
        boxes.push_back({r.x, r.y, r.w, r.h});
    }
    return boxes;
}

int pointerDisplay()
{
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return displayHolding(displayBoxes(), x, y);
}

bool waylandAlone()
{
    const char* x11 = SDL_getenv("DISPLAY");
    const char* display = SDL_getenv("WAYLAND_DISPLAY");
    const char* socket = SDL_getenv("WAYLAND_SOCKET");
    return (!x11 || !*x11) && ((display && *display) || (socket && *socket));
}

int windowDisplay(const NativeWindow& w)
{
    return w.window ? SDL_GetWindowDisplayIndex(w.window) : -1;
}

bool openWindow(NativeWindow& w, const char* title, const ScreenBox& display, bool fullscreen,
                const WindowSpot* framedAt)
{
    // The desktop's own full screen, so that it hides its panels and knows the window
    // covers the display; made on the display holding the window's box. Every pixel of a
    // scaled display is drawn, not a smaller picture the compositor enlarges.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI |
                         (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE);
    const ScreenBox client = clientBox(display, fullscreen);
    // The visual is chosen with the window: ask for stereo, settle for mono (Mesa has none).
    setContextAttributes(true);
    w.window = SDL_CreateWindow(title, client.x, client.y, client.width, client.height, flags);
    if (!w.window) {
        setContextAttributes(false);
        w.window = SDL_CreateWindow(title, client.x, client.y, client.width, client.height, flags);
    }
    if (!w.window) {
        std::fprintf(stderr, "Prismoth: %s\n", SDL_GetError());
        return false;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (!w.context || SDL_GL_MakeCurrent(w.window, w.context) != 0) {
        std::fprintf(stderr, "Prismoth: %s\n", SDL_GetError());
        closeWindow(w);
        return false;
    }
    w.id = SDL_GetWindowID(w.window);
    holdScreenSaver(true);
    if (!fullscreen) {
        // The frame is known once the window exists (SDL places the client area by it):
        // centre the window with its frame, or put it back where the last one was.
        FrameBorders frame;
        const bool framed = SDL_GetWindowBordersSize(w.window, &frame.top, &frame.left,
                                                     &frame.bottom, &frame.right) == 0;
        if (framedAt) {
            // Until the window manager has framed the window SDL knows no frame, and the
            // position given is the frame's corner.
            const bool known = framed && (frame.left != 0 || frame.top != 0);
            SDL_SetWindowPosition(w.window, framedAt->x - (known ? 0 : framedAt->frameLeft),
                                  framedAt->y - (known ? 0 : framedAt->frameTop));
        } else if (framed) {
            const ScreenBox placed = clientBox(display, false, frame);
            SDL_SetWindowPosition(w.window, placed.x, placed.y);
        }
    }
    return true;
}

bool windowSpot(const NativeWindow& w, WindowSpot& at)
{
    if (!w.window || (SDL_GetWindowFlags(w.window) & SDL_WINDOW_FULLSCREEN) != 0)
        return false;
    SDL_GetWindowPosition(w.window, &at.x, &at.y);
    int bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(w.window, &at.frameTop, &at.frameLeft, &bottom, &right) != 0)
        at.frameTop = at.frameLeft = 0;
    return true;
}

DesktopSize drawableSize(const NativeWindow& w)
{
    DesktopSize size;
    if (w.window)
        SDL_GL_GetDrawableSize(w.window, &size.width, &size.height);
    return size;
}

double pixelScale(const NativeWindow& w)
{
    int width = 0, height = 0;
    if (w.window)
        SDL_GetWindowSize(w.window, &width, &height);
    const DesktopSize drawable = drawableSize(w);
    return width > 0 && drawable.width > 0 ? static_cast<double>(drawable.width) / width : 1.0;
}

void closeWindow(NativeWindow& w)
{
    holdScreenSaver(false);
    if (w.context) {
        SDL_GL_MakeCurrent(w.window, nullptr);
        SDL_GL_DeleteContext(w.context);
        w.context = nullptr;
    }
    if (w.window) {
        SDL_DestroyWindow(w.window);
        w.window = nullptr;
    }
    w.id = 0;
}

void showCursor(bool shown)
{
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void setWindowTitle(const NativeWindow& w, const char* title)
{
    if (w.window)
        SDL_SetWindowTitle(w.window, title);
}

void swapBuffers(const NativeWindow& w)
{
    SDL_GL_SwapWindow(w.window);
}

int requestVsync(const NativeWindow& w, int refreshes)
{
    if (!w.window || !w.context)
        return 0;
    if (refreshes <= 0) {
        SDL_GL_SetSwapInterval(0);
        return 0;
    }
    const int n = refreshes;
    if (SDL_GL_SetSwapInterval(-n) == 0)
        return n;
    if (SDL_GL_SetSwapInterval(n) == 0)
        return n;
    SDL_GL_SetSwapInterval(0);
    return 0;
}

double displayRefreshHz(const NativeWindow& w)
{
    const int display = w.window ? SDL_GetWindowDisplayIndex(w.window) : 0;
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) != 0)
        return 0.0;
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0.0;
}

void sleepUntil(std::int64_t steadyNs, std::int64_t maxNs)
{
    using namespace std::chrono;
    const auto now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    const std::int64_t wait = std::min(steadyNs - now, maxNs);
    if (wait > 0)
        std::this_thread::sleep_for(nanoseconds(wait));
}

bool peekMessage(const NativeWindow& w, Message& out)
{
    EventContext context{w.id, postedType(), 0, 0};
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Read after the poll, which takes in the window's new size with its events.
        if (w.window) {
            SDL_GL_GetDrawableSize(w.window, &context.clientWidth, &context.clientHeight);
            SDL_GetWindowSize(w.window, &context.windowWidth, &context.windowHeight);
        }
        followWindowShown(event, w.id);
        if (translateEvent(event, context, out))
            return true;
    }
    return false;
}

void waitMessage()
{
    SDL_WaitEventTimeout(nullptr, waitBoundMs);
}

void waitMessageUntil(std::int64_t steadyNs)
{
    using namespace std::chrono;
    const std::int64_t left =
        steadyNs - duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    // The events' wait counts whole milliseconds; the last one is slept, so that a frame
    // due at steadyNs is not begun a millisecond late.
    const std::int64_t wholeMs = std::min<std::int64_t>(left / 1000000 - 1, waitBoundMs);
    if (wholeMs > 0)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(wholeMs));
    else
        sleepUntil(steadyNs, 2000000);
}

bool postMessage(const NativeWindow& w, const Message& m)
{
    SDL_Event event = postedEvent(m, w.id, postedType());
    return SDL_PushEvent(&event) == 1;
}

void messageBox(const char* text)
{
    std::fprintf(stderr, "%s\n", text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Error", text, nullptr);
}

int displayDpi(const NativeWindow& w)
{
    float vertical = 0.0f;
    const int display = w.window ? SDL_GetWindowDisplayIndex(w.window) : 0;
    if (SDL_GetDisplayDPI(display < 0 ? 0 : display, nullptr, nullptr, &vertical) != 0 ||
        !(vertical >= 48.0f && vertical <= 480.0f))
        return 96;
    return static_cast<int>(vertical + 0.5f);
}
