// A real OpenGL compatibility context in a small window, for tests that draw and read
// pixels back. Needs an X display (the test command starts Xvfb).
#pragma once
#include <SDL.h>

#include <vector>

class GLContext {
public:
    GLContext(int width, int height);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    bool ok() const { return context_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }
    void swap();
    // The back buffer as RGB bytes, bottom row first.
    std::vector<unsigned char> readRGB() const;
    // One pixel of the back buffer as RGBA, x from the left, y from the bottom.
    void pixel(int x, int y, unsigned char rgba[4]) const;

private:
    int width_;
    int height_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};
