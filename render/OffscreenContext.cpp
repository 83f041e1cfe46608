// See OffscreenContext.h. SDL for the surface and context; GL 1.1 plus framebuffer objects.
#define GL_GLEXT_PROTOTYPES 1
#include "render/OffscreenContext.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>


OffscreenContext::~OffscreenContext()
{
    if (framebuffer_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &colour_);
        glDeleteRenderbuffers(1, &depth_);
    }
    if (context_) {
        SDL_GL_MakeCurrent(surface_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (surface_)
        SDL_DestroyWindow(surface_);
    if (videoStarted_)
        SDL_VideoQuit();
}

bool OffscreenContext::open(int width, int height)
{
    // SIGINT and SIGTERM stay with the program's own handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_VideoInit("offscreen") != 0) {
        error_ = std::string("no offscreen drawing: ") + SDL_GetError();
        return false;
    }
    videoStarted_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    surface_ = SDL_CreateWindow("Prismoth", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!surface_) {
        error_ = std::string("no offscreen surface: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(surface_);
    if (!context_ || SDL_GL_MakeCurrent(surface_, context_) != 0) {
        error_ = std::string("no OpenGL context: ") + SDL_GetError();
        return false;
    }
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(surface_, &drawableWidth, &drawableHeight);
    if (drawableWidth != width || drawableHeight != height)
        return openFramebufferObject(width, height);
    return true;
}

bool OffscreenContext::openFramebufferObject(int width, int height)
{
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error_ = "the OpenGL driver cannot draw " + std::to_string(width) + "x" + std::to_string(height) +
                 " frames";
        return false;
    }
    return true;
}
