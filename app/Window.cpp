// Creating and destroying the window with its OpenGL context, and the video layer under
// them, which stands in for the window class.
#include "app/GLWindow.h"

#include <cmath>

bool registerWindowClass(Application&)
{
    if (platformStart())
        return true;
    messageBox("RegisterClassEx Failed!");
    return false;
}

void unregisterWindowClass(Application&)
{
    platformStop();
}

bool createGLWindow(GLWindow& window)
{
    const bool fullscreen = window.fullscreen != 0;
    const std::vector<ScreenBox> displays = displayBoxes();
    if (displays.empty())
        return false;
    // A display that has gone since the last window gives way to the primary.
    if (window.display < 0 || window.display >= static_cast<int>(displays.size()))
        window.display = 0;
    const ScreenBox& display = displays[window.display];
    window.titleRecording = musicRecorder.recording();
    const bool backToSpot = window.framedAt && window.framedDisplay == window.display;
    if (!openWindow(window.native, windowTitle(window, window.titleRecording), display, fullscreen,
                    backToSpot ? &*window.framedAt : nullptr))
        return false;
    // The display's size in the pixels drawn, which outnumber its units when it is scaled.
    const double scale = pixelScale(window.native);
    window.width = static_cast<int>(std::lround(display.width * scale));
    window.height = static_cast<int>(std::lround(display.height * scale));
    if (fullscreen)
        showCursor(false);
    window.active = 1;
    const DesktopSize drawable = drawableSize(window.native);
    reshapeScene(drawable.width, drawable.height);
    return true;
}

bool destroyGLWindow(GLWindow& window)
{
    // The next window, after F1, opens on the display this one was on.
    const int display = windowDisplay(window.native);
    if (display >= 0)
        window.display = display;
    WindowSpot at;
    if (windowSpot(window.native, at)) {
        window.framedAt = at;
        window.framedDisplay = window.display;
    }
    closeWindow(window.native);
    if (window.fullscreen)
        showCursor(true);
    return true;
}
