/*
 * Opens a borderless SDL window with a double-buffered compatibility context and copies its back
 * buffer into memory. Construction can stop early with null handles, so ok() has to be checked
 * before drawing, reading or swapping. Reads belong after the drawing and before swap(), which
 * leaves the back buffer's contents undefined.
 */
#include "tests/support/GLContext.h"

#include <GL/gl.h>

#include <cstdio>

GLContext::GLContext(int width, int height) : width_(width), height_(height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "GLContext: %s\n", SDL_GetError());
        return;
    }
    // SDL consults these attributes while creating the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    window_ = SDL_CreateWindow("test", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    if (!window_) {
        std::fprintf(stderr, "GLContext: %s\n", SDL_GetError());
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_)
        std::fprintf(stderr, "GLContext: %s\n", SDL_GetError());
    glViewport(0, 0, width, height);
}

GLContext::~GLContext()
{
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
    // The video subsystem stays up: quitting it unloads the GL driver, and the leak
    // checker could then no longer tell the driver's own allocations from ours.
}

void GLContext::swap()
{
    SDL_GL_SwapWindow(window_);
}

std::vector<unsigned char> GLContext::readRGB() const
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width_) * height_ * 3);
    // Without this, the default alignment of 4 would pad a row 5 pixels wide from 15 bytes to 16
    // and overrun the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

void GLContext::pixel(int x, int y, unsigned char rgba[4]) const
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}
