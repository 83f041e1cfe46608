/* Preloaded into the real program: just before every buffer swap it reads the centred
 * 256 x 256 square of the back buffer and appends, to the file named by
 * PRISMOTH_MOTION_LOG, the monotonic time in nanoseconds and the square's mean absolute
 * difference from the frame before, per channel value. Motion stepped at one rate and
 * shown at another shows as frames that change by almost nothing. */
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int SIDE = 256;
constexpr GLenum PACK_BUFFER = 0x88EB;
constexpr GLenum PACK_BUFFER_BINDING = 0x88ED;

typedef void (*SwapFunction)(void*);
typedef void (*SizeFunction)(void*, int*, int*);
typedef void* (*ProcFunction)(const char*);
typedef void (*BindFunction)(unsigned, unsigned);

unsigned char frames[2][SIDE * SIDE * 3];

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window)
{
    static SwapFunction real;
    static SizeFunction drawableSize;
    static BindFunction bindBuffer;
    static int fd = -2, count;
    if (!real) {
        real = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
        drawableSize = reinterpret_cast<SizeFunction>(dlsym(RTLD_NEXT, "SDL_GL_GetDrawableSize"));
        auto proc = reinterpret_cast<ProcFunction>(dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress"));
        bindBuffer = proc ? reinterpret_cast<BindFunction>(proc("glBindBuffer")) : nullptr;
    }
    if (fd == -2) {
        const char* path = getenv("PRISMOTH_MOTION_LOG");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    int w = 0, h = 0;
    if (fd >= 0 && drawableSize)
        drawableSize(window, &w, &h);
    if (fd >= 0 && w >= SIDE && h >= SIDE) {
        /* The program may read through a pixel buffer of its own: leave its state as found. */
        GLint pack = 0, alignment = 4, readBuffer = GL_BACK;
        glGetIntegerv(PACK_BUFFER_BINDING, &pack);
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        if (bindBuffer)
            bindBuffer(PACK_BUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        unsigned char* now = frames[count % 2];
        glReadPixels((w - SIDE) / 2, (h - SIDE) / 2, SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, now);
        glReadBuffer(static_cast<GLenum>(readBuffer));
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
        if (bindBuffer)
            bindBuffer(PACK_BUFFER, static_cast<unsigned>(pack));
        if (count > 0) {
            const unsigned char* before = frames[(count + 1) % 2];
            long sum = 0;
            for (int i = 0; i < SIDE * SIDE * 3; ++i)
                sum += std::abs(now[i] - before[i]);
            struct timespec t;
            clock_gettime(CLOCK_MONOTONIC, &t);
            char line[64];
            const int n = std::snprintf(line, sizeof line, "%lld %.4f\n",
                                        static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec,
                                        static_cast<double>(sum) / (SIDE * SIDE * 3));
            if (write(fd, line, static_cast<std::size_t>(n)) != n) {
                close(fd);
                fd = -1;
            }
        }
        ++count;
    }
    real(window);
}
