/* How long a key takes to reach the screen, as a person meets it: presses a key through
 * the X server's test extension, as a keyboard would, and watches a patch of the screen
 * until the key's effect shows there. Used with H, whose table of keys
 * darkens the patch (its bare margin) while shown.
 * Prints one line per press: the milliseconds from the press to the first grab that
 * shows the change, counted to the middle between that grab and the one before (the
 * change came between them), and whether the table was shown or hidden.
 * Usage: key_latency X Y W H PRESSES [GAP_MS] [SPREAD_MS]
 * SPREAD_MS (20 unless given): the longest random pause before a press, a frame's time or
 * more, so that presses fall anywhere in a frame.
 * A press whose change is not seen within a second prints "none". Exits 2 on a usage or
 * set-up error. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

static double nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static void pauseMs(double ms)
{
    struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (time_t)(ms / 1e3) * 1e3) * 1e6)};
    nanosleep(&t, NULL);
}

/* The patch's mean brightness, 0-255. */
static double brightness(Display* d, Window root, int x, int y, int w, int h)
{
    XImage* image = XGetImage(d, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    if (!image)
        return -1.0;
    double sum = 0.0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(image, i, j);
            sum += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
        }
    XDestroyImage(image);
    return sum / (3.0 * w * h);
}

int main(int argc, char** argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: key_latency X Y W H PRESSES [GAP_MS] [SPREAD_MS]\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
    const int presses = atoi(argv[5]);
    const double gapMs = argc > 6 ? atof(argv[6]) : 400.0;
    const double spreadMs = argc > 7 ? atof(argv[7]) : 20.0;
    Display* d = XOpenDisplay(NULL);
    int event, error, major, minor;
    if (!d || !XTestQueryExtension(d, &event, &error, &major, &minor) || w <= 0 || h <= 0) {
        fprintf(stderr, "key_latency: no display with the test extension\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    const KeyCode key = XKeysymToKeycode(d, XK_h);
    int shown = 0;
    for (int n = 0; n < presses; ++n) {
        /* The picture moves by itself: the table's change is judged against the patch
         * just before the press, and the table darkens it to a fifth. */
        double before = 0.0;
        for (double waited = 0.0; waited < 3000.0; waited += 20.0) {
            before = 0.0;
            for (int k = 0; k < 4; ++k) {
                before += brightness(d, root, x, y, w, h) / 4;
                pauseMs(2);
            }
            /* A dark patch would hide the table's darkening. */
            if (shown || before >= 30.0)
                break;
            pauseMs(12);
        }
        /* The grabs wait for the program's own drawing on the server; a random pause lets
         * the press fall anywhere in a frame's time, as a person's does. */
        pauseMs(spreadMs * rand() / RAND_MAX);
        const double pressed = nowMs();
        XTestFakeKeyEvent(d, key, True, CurrentTime);
        XTestFakeKeyEvent(d, key, False, CurrentTime);
        XSync(d, False);
        double last = nowMs(), seen = -1.0;
        while (last - pressed < 1000.0) {
            const double b = brightness(d, root, x, y, w, h);
            const double t = nowMs();
            if (b >= 0 && (shown ? b > 2.5 * before + 8 : b < 0.5 * before - 4)) {
                seen = 0.5 * (last + t);
                break;
            }
            last = t;
            /* A client that asks without pause is served before the others by the X
             * server's scheduler, and the program's key would wait for it. */
            pauseMs(1.0);
        }
        shown = !shown;
        /* The picture under the table may go dark meanwhile: that press is not counted. */
        if (seen < 0)
            printf("none %s\n", shown ? "shown" : "hidden");
        else
            printf("%.2f %s\n", seen - pressed, shown ? "shown" : "hidden");
        fflush(stdout);
        pauseMs(gapMs);
    }
    XCloseDisplay(d);
    return 0;
}
