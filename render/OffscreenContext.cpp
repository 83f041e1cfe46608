// See OffscreenContext.h. SDL for the surface and context; GL 1.1 plus framebuffer objects.
#define GL_GLEXT_PROTOTYPES 1
#include "render/OffscreenContext.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

// Sets up an OpenGL context without a display and draws frames into framebuffers backed by
// renderbuffers. open() must succeed before drawInto() or read(), and all GL work belongs on the
// thread where it made the context current. drawInto() records its index in drawn_, which read()
// uses to put the read binding back. A failed open() leaves what it had made to the destructor,
// which releases in reverse order and tells from the members how far opening came.
OffscreenContext::~OffscreenContext()
{
    // Non-zero only once open() has generated the names, which it does with the context current;
    // the GL objects have to go while that context still exists.
    if (framebuffers_[0]) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(framebufferCount, framebuffers_);
        glDeleteRenderbuffers(framebufferCount, colour_);
        glDeleteRenderbuffers(framebufferCount, depth_);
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
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    // The surface only carries the context; the frames have buffers of their own.
    surface_ = SDL_CreateWindow("Prismoth", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!surface_) {
        error_ = std::string("no offscreen surface: ") + SDL_GetError();
        return false;
    }
    context_ = SDL_GL_CreateContext(surface_);
    if (!context_ || SDL_GL_MakeCurrent(surface_, context_) != 0) {
        error_ = std::string("no OpenGL context: ") + SDL_GetError();
        return false;
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    // Checked before any storage is asked for, since glRenderbufferStorage refuses a larger side
    // with a GL error and no return value.
    if (width > largest || height > largest) {
        error_ = "the OpenGL driver draws frames of at most " + std::to_string(largest) + "x" +
                 std::to_string(largest);
        return false;
    }
    glGenRenderbuffers(framebufferCount, colour_);
    glGenRenderbuffers(framebufferCount, depth_);
    glGenFramebuffers(framebufferCount, framebuffers_);
    for (int i = 0; i < framebufferCount; ++i) {
        glBindRenderbuffer(GL_RENDERBUFFER, colour_[i]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_[i]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_[i]);
        // Attachments within the size limit can still form a combination the driver refuses, and
        // drawing into an incomplete framebuffer only raises GL errors.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error_ = "the OpenGL driver cannot draw " + std::to_string(width) + "x" + std::to_string(height) +
                     " frames";
            return false;
        }
    }
    width_ = width;
    height_ = height;
    drawInto(0);
    return true;
}

void OffscreenContext::drawInto(int index)
{
    drawn_ = index;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[index]);
}

void OffscreenContext::read(int index, unsigned char* out)
{
    // Only the read binding moves, so the framebuffer being drawn into stays bound for drawing.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_[index]);
    // RGBA rows are a multiple of 4 bytes at any width, so this alignment adds no padding: 3
    // pixels take 12 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers_[drawn_]);
}
