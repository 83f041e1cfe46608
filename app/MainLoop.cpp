// Start-up, the outer loop that builds a window per mode, the message loop and the
// teardown order: scene before window, window before the video layer.
#include "app/GLWindow.h"

#include "app/QuitSignals.h"
#include "app/Statistics.h"

int keepRunning = 0;
int fullscreenRequest = 1;
bool showStatistics = false;
int startPasses = 1;
GLWindow* glWindow = nullptr;

void renderFrame(GLWindow& window)
{
    window.scene->draw(Kaleidoscope::allowMirrors);
    if (showStatistics)
        drawStatistics();
    // The frame is complete here, before the swap leaves the back buffer undefined.
    window.scene->writePendingSnapshot();
    swapBuffers(window.native);
}

void runMessageLoop(GLWindow& window)
{
    for (;;) {
        // SIGINT or SIGTERM ends both loops, as Escape does.
        if (quitSignalled()) {
            keepRunning = 0;
            return;
        }
        Message m;
        if (peekMessage(window.native, m)) {
            if (m.message == msg::quit)
                return;
            windowProc(&window, m);
        } else if (window.active && window.scene) {
            renderFrame(window);
        } else {
            // Bounded, so a quit signal is seen while minimised too.
            waitMessage();
        }
    }
}

int runApplication(bool startFullscreen)
{
    // First, so a signal during the slow start (video layer, music pre-roll) is kept.
    installQuitSignals();
    Application application;
    GLWindow window;
    glWindow = &window;

    // The displays can only be measured once the video layer runs.
    if (!registerWindowClass(application)) {
        messageBox("Error Registering Window Class!");
        glWindow = nullptr;
        return -1;
    }
    window.application = &application;
    window.display = pointerDisplay();
    window.fullscreen = startFullscreen ? 1 : 0;

    keepRunning = 1;
    fullscreenRequest = window.fullscreen;
    while (keepRunning && !quitSignalled()) {
        window.fullscreen = fullscreenRequest;
        if (!createGLWindow(window)) {
            messageBox("Error Creating OpenGL Window");
            keepRunning = 0;
            break;
        }
        // A signal while the window was being made spares the music's start-up.
        if (!quitSignalled()) {
            window.scene = std::make_unique<Kaleidoscope>(window.width, window.height);
            window.scene->passes = startPasses;
            currentFont = std::make_unique<BitmapFont>("Comic Sans MS", 12, 400,
                                                       displayDpi(window.native));
        }
        runMessageLoop(window);
        currentFont.reset();
        window.scene.reset();
        destroyGLWindow(window);
    }

    unregisterWindowClass(application);
    glWindow = nullptr;
    return 0;
}
