// The platform layer's screen-saver part on SDL2 and Xlib: SDL draws into the foreign
// window, Xlib checks the id first and reports the window's end. Xlib's default error
// handler would end the process on the first error about a window that went away, so
// errors are noted instead, and one about the foreign window means it is lost.
#include "app/Platform.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstdio>

namespace {

// Xlib calls the handler, and SDL the watch, on the drawing thread, as they read replies
// and events there.
Window target = 0;
bool lost = false;

int noteError(Display*, XErrorEvent* error)
{
    if (target && error->resourceid == target)
        lost = true;
    return 0;
}

// Sees the window's destruction among the X events SDL reads.
int watchDestroy(void*, SDL_Event* event)
{
    if (event->type == SDL_SYSWMEVENT && event->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == target)
            lost = true;
    }
    return 0;
}

// Checks the id on a connection of its own, before SDL, which would stop at a bad one.
bool checkWindow(unsigned long& id)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "Prismoth: cannot open the display\n");
        return false;
    }
    if (id == 0)
        id = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, id, &attributes) != 0;
    XCloseDisplay(display);
    if (!exists) {
        std::fprintf(stderr, "Prismoth: there is no window 0x%lx on this display\n", id);
        return false;
    }
    if (attributes.c_class != InputOutput) {
        std::fprintf(stderr, "Prismoth: window 0x%lx cannot be drawn into (input only)\n", id);
        return false;
    }
    return true;
}

}  // namespace

bool openForeignWindow(NativeWindow& w, unsigned long id, int& width, int& height)
{
    XSetErrorHandler(noteError);
    lost = false;
    target = 0;
    if (!checkWindow(id))
        return false;
    target = id;

    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
    // A context of the window's own visual: SDL takes it only for default attributes.
    SDL_GL_ResetAttributes();
    w.window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
    if (w.window)
        w.context = SDL_GL_CreateContext(w.window);
    if (!w.window || !w.context || SDL_GL_MakeCurrent(w.window, w.context) != 0 || lost) {
        std::fprintf(stderr, "Prismoth: cannot draw with OpenGL into window 0x%lx: %s\n", id,
                     lost ? "it went away" : SDL_GetError());
        closeForeignWindow(w);
        return false;
    }
    w.id = SDL_GetWindowID(w.window);

    // Only the window's structure: its size and its end. Keys and the pointer are the
    // daemon's.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(w.window, &info) && info.subsystem == SDL_SYSWM_X11) {
        XSelectInput(info.info.x11.display, id, StructureNotifyMask);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_AddEventWatch(watchDestroy, nullptr);
    }
    SDL_GetWindowSize(w.window, &width, &height);
    return true;
}

void closeForeignWindow(NativeWindow& w)
{
    SDL_DelEventWatch(watchDestroy, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    closeWindow(w);
    target = 0;
}

bool foreignWindowLost()
{
    return lost;
}
