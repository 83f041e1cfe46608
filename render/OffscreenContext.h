// An OpenGL compatibility context with no display: SDL's offscreen video driver, which
// makes its surfaces through EGL on Mesa's software renderer. The picture is drawn into
// the surface's own framebuffer when it has the asked size, else into a framebuffer
// object of that size, bound for the context's whole life. No window is shown, no event
// is read and the SDL side never draws.
#pragma once
#include <string>

struct SDL_Window;

class OffscreenContext {
public:
    OffscreenContext() = default;
    // Releases the framebuffer object, the context and the surface.
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Makes the context current on this thread with a width x height framebuffer to draw
    // into; false with the reason in error() when that cannot be had.
    bool open(int width, int height);
    const std::string& error() const { return error_; }
    // Whether frames go into a framebuffer object rather than the surface's own buffer.
    bool usesFramebufferObject() const { return framebuffer_ != 0; }

private:
    bool openFramebufferObject(int width, int height);

    SDL_Window* surface_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
    std::string error_;
};
