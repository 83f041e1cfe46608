// Opens a plain top-level X window of the given size at (40, 30), as another program
// would hand one over, and prints its id in hexadecimal. SIGUSR1 destroys the window but
// keeps the connection, so the id is not handed out again; SIGTERM ends the program.
// Usage: plain_window WIDTH HEIGHT
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int width = argc == 3 ? std::atoi(argv[1]) : 0;
    const int height = argc == 3 ? std::atoi(argv[2]) : 0;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: plain_window WIDTH HEIGHT\n");
        return 2;
    }
    // Taken by sigwait below, never by a handler, so Xlib is only called from here.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "plain_window: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 30,
                                              width, height, 0, BlackPixel(display, screen),
                                              BlackPixel(display, screen));
    XStoreName(display, window, "plain window");
    XMapWindow(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);

    for (;;) {
        int signal = 0;
        sigwait(&signals, &signal);
        if (signal == SIGTERM)
            break;
        XDestroyWindow(display, window);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return 0;
}
