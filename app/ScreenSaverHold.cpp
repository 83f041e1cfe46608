/*
 * Turns one window's show and hide events into SDL calls, with held remembering the last request
 * so that repeated events ask nothing new.
 */
#include "app/ScreenSaverHold.h"

#include <SDL.h>

namespace {

bool held = false;

}  // namespace

void holdScreenSaver(bool hold)
{
    if (hold == held)
        return;
    held = hold;
    if (hold)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void followWindowShown(const SDL_Event& event, std::uint32_t windowId)
{
    // Id 0 is NativeWindow's value before a window is opened, so it follows nothing.
    if (event.type != SDL_WINDOWEVENT || event.window.windowID != windowId || windowId == 0)
        return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        holdScreenSaver(false);
        break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        holdScreenSaver(true);
        break;
    default:
        break;
    }
}
