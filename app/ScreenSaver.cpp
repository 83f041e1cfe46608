// The screen saver's run: one scene at the window's size, as full screen builds it for
// that size. Input belongs to the daemon, so keys and pointer moves are not acted on,
// the cursor is left alone and no message box is shown.
#include "app/ScreenSaver.h"

#include <cstdio>

#include "app/GLWindow.h"
#include "app/QuitSignals.h"

namespace {

void runSaverLoop(GLWindow& window)
{
    for (;;) {
        // The daemon ends us with SIGTERM, or by destroying the window.
        if (quitSignalled() || foreignWindowLost())
            return;
        Message m;
        if (peekMessage(window.native, m)) {
            if (m.message == msg::quit || m.message == msg::close)
                return;
            // Hiding the window stops nothing: the daemon decides when we end.
            if (m.message == msg::size && m.wParam != msg::sizeMinimized)
                windowProc(&window, m);
            continue;
        }
        // The wait for the next frame takes no messages: SDL would wake it through the
        // window, which is not ours and may be gone (an X error would end the process),
        // and its input is the daemon's anyway.
        if (frameDue(window, false))
            renderFrame(window);
    }
}

}  // namespace

int runScreenSaver(unsigned long target)
{
    installQuitSignals();
    GLWindow window;
    if (waylandAlone()) {
        std::fprintf(stderr, "Prismoth: --root and --window-id draw into X11 windows, and this "
                             "Wayland session has no X display\n");
        return 1;
    }
    if (!platformStart(true))
        return -1;
    int width = 0;
    int height = 0;
    if (!openForeignWindow(window.native, target, width, height)) {
        platformStop();
        return 1;
    }
    glWindow = &window;
    window.width = width;
    window.height = height;
    window.fullscreen = 0;
    window.active = 1;
    if (!quitSignalled()) {
        window.scene = std::make_unique<Kaleidoscope>(width, height);
        startScene(*window.scene);
        runSaverLoop(window);
    }

    window.scene.reset();
    closeForeignWindow(window.native);
    platformStop();
    glWindow = nullptr;
    return 0;
}
