// A stand-in visualiser for calibrating av_offset: an X window whose grey level is the
// default sink's 10 ms peak envelope, shown a chosen delay after the sound was played.
// With --fall-ms F it rises at once as ours do but falls slowly: each level is held for
// F ms, then drops to 0.7 of itself, and so on, until the sound is louder again.
// Prints its window's id, runs until SIGTERM or SIGINT, then prints two truths:
// - picture_lag_ms: how long after its sound was played each picture was put on screen,
//   on average (the added delay plus the time the sound takes to arrive), taking each
//   picture to show the middle of its 10 ms;
// - rise_lag_ms: how long after a moment of sound was played the picture first showed
//   it, on average over all moments: what a hit's rise on screen is late by. A 10 ms
//   peak rises as soon as a hit enters it, so this is some 5 ms under the other.
// Usage: av_standin [--delay-ms D] [--fall-ms F] [--rect X,Y,W,H] (the whole screen by
//                   default) [--source MONITOR] [--fragment-ms N] (as av_offset takes them)
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "monitor_capture.h"

namespace {

std::atomic<bool> quit{false};
void onSignal(int)
{
    quit = true;
}

}  // namespace

int main(int argc, char** argv)
{
    double delay = 0, fall = 0;
    std::string source = "@DEFAULT_MONITOR@";
    int fragmentMs = 10;
    int x = 0, y = 0, w = 0, h = 0;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--delay-ms") && more) {
            delay = std::atof(argv[++i]) / 1000;
        } else if (!std::strcmp(argv[i], "--fall-ms") && more) {
            fall = std::atof(argv[++i]) / 1000;
        } else if (!std::strcmp(argv[i], "--source") && more) {
            source = argv[++i];
        } else if (!std::strcmp(argv[i], "--fragment-ms") && more &&
                   (fragmentMs = std::atoi(argv[++i])) >= 1 && fragmentMs <= 100) {
        } else if (!std::strcmp(argv[i], "--rect") && more &&
                   std::sscanf(argv[++i], "%d,%d,%d,%d", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
        } else {
            std::fprintf(stderr, "usage: av_standin [--delay-ms D] [--fall-ms F] [--rect X,Y,W,H] "
                                 "[--source MONITOR] [--fragment-ms 1-100]\n");
            return 2;
        }
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "av_standin: cannot open the display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    if (w == 0) {
        w = DisplayWidth(display, screen);
        h = DisplayHeight(display, screen);
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, screen);
    const Window window = XCreateWindow(display, RootWindow(display, screen), x, y,
                                        static_cast<unsigned>(w), static_cast<unsigned>(h), 0,
                                        CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);
    XStoreName(display, window, "av standin");
    XMapWindow(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSync(display, False);

    MonitorCapture sound;
    std::string error;
    if (!sound.start(source, fragmentMs, error)) {
        std::fprintf(stderr, "av_standin: %s\n", error.c_str());
        XCloseDisplay(display);
        return 2;
    }
    std::printf("0x%lx\n", window);
    std::fflush(stdout);

    // How long after its sound each picture is on screen: the truth to calibrate with.
    double lagSum = 0;
    long lagCount = 0;
    // The sound up to `latest` is on screen; the time since, weighed by the sound it shows.
    double latest = 0, firstShownSum = 0, firstShownSpan = 0;
    double held = 0, heldSince = 0;
    int shown = -1;
    while (!quit && !sound.failed()) {
        // The 10 ms around the moment due; sound not yet arrived shows the newest that
        // has, as a real visualiser would.
        const double now = MonitorCapture::now();
        const double t = std::min(now - delay + 0.005, sound.newest());
        double level = sound.peak(t - 0.010, t);
        if (fall > 0) {
            if (level >= held) {
                held = level;
                heldSince = t;
            }
            for (; t - heldSince >= fall; heldSince += fall)
                held *= 0.7;
            level = std::max(level, held);
        }
        const int grey = std::min(255, static_cast<int>(level * 1.5 * 255));
        if (t > 0) {
            lagSum += now - (t - 0.005);
            ++lagCount;
        }
        if (grey != shown) {
            XSetForeground(display, gc, static_cast<unsigned long>(grey) * 0x010101);
            XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(w),
                           static_cast<unsigned>(h));
            XSync(display, False);
            shown = grey;
        }
        // On screen by the time the server answers; what it shows of the sound after
        // `latest` is shown for the first time.
        const double onScreen = MonitorCapture::now();
        if (t > latest) {
            if (latest > 0) {
                firstShownSum += (onScreen - (latest + t) / 2) * (t - latest);
                firstShownSpan += t - latest;
            }
            latest = t;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sound.stop();
    if (lagCount)
        std::printf("picture_lag_ms %.1f\n", 1000 * lagSum / static_cast<double>(lagCount));
    if (firstShownSpan > 0)
        std::printf("rise_lag_ms %.1f\n", 1000 * firstShownSum / firstShownSpan);
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
