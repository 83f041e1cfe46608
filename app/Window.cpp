// Creating and destroying the window with its OpenGL context, and the video layer under
// them, which stands in for the window class.
#include "app/GLWindow.h"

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
    // Windowed, the client area leaves room for a frame and a taskbar.
    const int clientWidth = fullscreen ? window.width : window.width - 8;
    const int clientHeight = fullscreen ? window.height : window.height - 64;
    if (!openWindow(window.native, window.title, clientWidth, clientHeight, fullscreen))
        return false;
    if (fullscreen)
        showCursor(false);
    window.active = 1;
    reshapeScene(clientWidth, clientHeight);
    return true;
}

bool destroyGLWindow(GLWindow& window)
{
    closeWindow(window.native);
    if (window.fullscreen)
        showCursor(true);
    return true;
}
