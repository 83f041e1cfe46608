// An OpenGL compatibility context with no display: SDL's offscreen video driver, which
// makes its surfaces through EGL on Mesa's software renderer. Frames are drawn into
// framebuffer objects of the asked size, two of them taking turns, so that one frame
// can be read back while the next is being drawn. No window is shown, no event is
// read and the SDL side never draws.
#pragma once
#include <string>

struct SDL_Window;

class OffscreenContext {
public:
    static constexpr int framebufferCount = 2;

    OffscreenContext() = default;
    // Releases the framebuffers, the context and the surface.
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // Makes the context current on this thread with framebuffers of width x height;
    // false with the reason in error() when they cannot be had.
    bool open(int width, int height);
    const std::string& error() const { return error_; }
    // Draws, and reads, in framebuffer `index` from now on.
    void drawInto(int index);
    // Reads framebuffer `index` (RGBA, bottom row first, width * height * 4 bytes) into
    // `out`, then goes back to reading the one drawn into.
    void read(int index, unsigned char* out);

private:
    SDL_Window* surface_ = nullptr;
    void* context_ = nullptr;
    bool videoStarted_ = false;
    int width_ = 0, height_ = 0;
    int drawn_ = 0;
    unsigned framebuffers_[framebufferCount] = {};
    unsigned colour_[framebufferCount] = {};
    unsigned depth_[framebufferCount] = {};
    std::string error_;
};
