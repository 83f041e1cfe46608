// Watches the whole screen for flashes: grabs it about 30 times a second for a given time
// (through shared memory where the server offers it: a plain copy of a whole screen costs
// more than a frame), every fourth pixel of every fourth row, and counts general and red flashes as the flash
// counter does. Prints the worst second of each; exits 1 when either is above three,
// 2 when the screen cannot be read, 3 when it grabbed too seldom to see four flashes a
// second (saying why on one line) and counted no more than three. Depends on Xlib.
// Usage: flash_watch [--seconds S] [--fps F]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "scene/FlashAnalyser.h"

namespace {

// Four flashes a second, one over the limit, show each state for 0.125 s; a gap between
// grabs longer than that can hide a state, and a watcher whose grabs come that seldom
// sees fewer flashes than there are. So a run must average ten grabs a second, and spend
// no more than a quarter of its time in such gaps: a stall or two on a busy machine is
// within that, a watcher that grabs at a steady 5 or 8 a second is not. The mean alone
// would pass a watcher that stalls for long: it catches up afterwards in a burst.
constexpr double leastRate = 10.0;
constexpr double longestGap = 0.125;
constexpr double mostBlindShare = 0.25;

int shiftOf(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 15.0, fps = 30.0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--fps") && i + 1 < argc) {
            fps = std::atof(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: flash_watch [--seconds S] [--fps F]\n");
            return 2;
        }
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "flash_watch: no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes a;
    XGetWindowAttributes(display, root, &a);
    // A quarter of the resolution each way: the fields scale with the width, and a
    // sixteenth of the pixels still samples each field with thousands.
    constexpr int stride = 4;
    const int w = a.width / stride, h = a.height / stride;
    FlashAnalyser analyser(w, h);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(w) * h * 3);

    XShmSegmentInfo shm{};
    XImage* shared = nullptr;
    if (XShmQueryExtension(display)) {
        shared = XShmCreateImage(display, a.visual, static_cast<unsigned>(a.depth), ZPixmap, nullptr, &shm,
                                 static_cast<unsigned>(a.width), static_cast<unsigned>(a.height));
        if (shared) {
            shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(shared->bytes_per_line) * shared->height,
                               IPC_CREAT | 0600);
            shm.shmaddr = shared->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
            shm.readOnly = False;
            if (shm.shmid < 0 || shm.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(display, &shm)) {
                shared->data = nullptr;
                XDestroyImage(shared);
                shared = nullptr;
            }
            XSync(display, False);
            if (shm.shmid >= 0)
                shmctl(shm.shmid, IPC_RMID, nullptr);  // goes when both sides detach
        }
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto period = std::chrono::duration<double>(1.0 / fps);
    Clock::time_point next = start;
    int late = 0;
    double previous = 0.0, blind = 0.0;  // the last grab's time; the time in long gaps
    for (;;) {
        const Clock::time_point now = Clock::now();
        const double t = std::chrono::duration<double>(now - start).count();
        if (t >= seconds)
            break;
        XImage* image = shared;
        if (shared && !XShmGetImage(display, root, shared, 0, 0, AllPlanes))
            image = nullptr;
        else if (!shared)
            image = XGetImage(display, root, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image) {
            std::fprintf(stderr, "flash_watch: cannot read the screen\n");
            return 2;
        }
        const int rs = shiftOf(image->red_mask), gs = shiftOf(image->green_mask),
                  bs = shiftOf(image->blue_mask);
        const bool direct = image->bits_per_pixel == 32;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned long p =
                    direct ? reinterpret_cast<const std::uint32_t*>(image->data + stride * y * image->bytes_per_line)[stride * x]
                           : XGetPixel(image, stride * x, stride * y);
                std::uint8_t* q = &frame[3 * (static_cast<std::size_t>(y) * w + x)];
                q[0] = static_cast<std::uint8_t>((p & image->red_mask) >> rs);
                q[1] = static_cast<std::uint8_t>((p & image->green_mask) >> gs);
                q[2] = static_cast<std::uint8_t>((p & image->blue_mask) >> bs);
            }
        if (!shared)
            XDestroyImage(image);
        analyser.add(frame.data(), t);
        if (t - previous > longestGap)
            blind += t - previous;
        previous = t;
        next += std::chrono::duration_cast<Clock::duration>(period);
        if (next > Clock::now())
            std::this_thread::sleep_until(next);
        else
            ++late;
    }
    if (shared) {
        XShmDetach(display, &shm);
        XDestroyImage(shared);
        shmdt(shm.shmaddr);
    }
    XCloseDisplay(display);
    const FlashAnalyser::Report r = analyser.report();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (elapsed - previous > longestGap)
        blind += elapsed - previous;
    const double rate = r.frames / elapsed;
    std::printf("frames %d (%.1f a second, %d late, %.2f s in gaps over %.3f s)\n", r.frames, rate, late, blind,
                longestGap);
    std::printf("worst_general %d at %.2f s\nworst_red %d at %.2f s\n", r.worstGeneral, r.worstGeneralAt,
                r.worstRed, r.worstRedAt);
    // Flashes seen are there however seldom the grabs came; fewer grabs only miss some.
    if (r.worstGeneral > 3 || r.worstRed > 3)
        return 1;
    if (rate < leastRate) {
        std::fprintf(stderr, "flash_watch: %.1f grabs a second, too few to see four flashes a second (at least %.0f)\n",
                     rate, leastRate);
        return 3;
    }
    if (blind > mostBlindShare * elapsed) {
        std::fprintf(stderr,
                     "flash_watch: %.1f s of %.1f s between grabs over %.3f s apart, too blind to see four flashes "
                     "a second (at most a quarter)\n",
                     blind, elapsed, longestGap);
        return 3;
    }
    return 0;
}
