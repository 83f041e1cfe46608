// A window over the whole screen that turns from black to white and back HZ times a
// second (0: black throughout), for checking the flash watcher against a known count.
// Prints its window's id once it is on screen; runs until killed.
// Usage: flash_window HZ
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    const double hz = argc == 2 ? std::atof(argv[1]) : -1.0;
    if (hz < 0.0 || hz > 30.0) {
        std::fprintf(stderr, "usage: flash_window HZ (0-30)\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "flash_window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const unsigned long black = BlackPixel(display, screen), white = WhitePixel(display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = black;
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
        static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(display, window, "flash window");
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    XClearWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    if (hz == 0.0) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }

    using Clock = std::chrono::steady_clock;
    const auto half = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(0.5 / hz));
    Clock::time_point next = Clock::now();
    for (bool lit = true;; lit = !lit) {
        XSetWindowBackground(display, window, lit ? white : black);
        XClearWindow(display, window);
        XSync(display, False);
        next += half;
        // After a stall the schedule starts afresh rather than catching up in a burst,
        // which would flash faster than asked.
        if (Clock::now() > next)
            next = Clock::now();
        else
            std::this_thread::sleep_until(next);
    }
}
