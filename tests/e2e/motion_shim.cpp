/* Preloaded into the real program: just before every buffer swap it reads the centred
 * 256 x 256 square of the back buffer and appends, to the file named by
 * PRISMOTH_MOTION_LOG, the monotonic time in nanoseconds, the square's mean absolute
 * difference from the frame before, per channel value, and how far the sprites' places
 * moved since the frame before (the mean over the sprites of the distance their quads'
 * centres moved, in model units; -1 when the frame drew no sprites or a different number).
 * Motion stepped at one rate and shown at another shows as frames that change by almost
 * nothing. The places are read from the sprites' vertex array, where neither the clock's
 * turn nor the meters' size and colour reach: they change only as the swarm moves. */
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int SIDE = 256;
constexpr GLenum PACK_BUFFER = 0x88EB;
constexpr GLenum PACK_BUFFER_BINDING = 0x88ED;
// The sprites' quads: texture, colour, normal and place, twelve floats a vertex.
constexpr int STRIDE = 12;
constexpr int MOST_SPRITES = 256;

typedef void (*SwapFunction)(void*);
typedef void (*SizeFunction)(void*, int*, int*);
typedef void* (*ProcFunction)(const char*);
typedef void (*BindFunction)(unsigned, unsigned);
typedef void (*InterleavedFunction)(GLenum, GLsizei, const void*);
typedef void (*DrawArraysFunction)(GLenum, GLint, GLsizei);

unsigned char frames[2][SIDE * SIDE * 3];

// The sprites' centres of this frame and of the frame before.
float places[2][MOST_SPRITES][2];
int placeCount[2] = {-1, -1};
int placeFrame;
const float* spriteArray;  // the interleaved array bound now, when it is the sprites'

void realInterleaved(GLenum format, GLsizei stride, const void* pointer)
{
    static InterleavedFunction real;
    if (!real)
        real = reinterpret_cast<InterleavedFunction>(dlsym(RTLD_NEXT, "glInterleavedArrays"));
    real(format, stride, pointer);
}

void realDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static DrawArraysFunction real;
    if (!real)
        real = reinterpret_cast<DrawArraysFunction>(dlsym(RTLD_NEXT, "glDrawArrays"));
    real(mode, first, count);
}

// The mean distance the sprites moved since the frame before, or -1.
double placesMoved()
{
    const int now = placeFrame % 2, before = (placeFrame + 1) % 2;
    const int n = placeCount[now];
    if (n <= 0 || n != placeCount[before])
        return -1.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += std::hypot(places[now][i][0] - places[before][i][0], places[now][i][1] - places[before][i][1]);
    return sum / n;
}

}  // namespace

extern "C" void glInterleavedArrays(GLenum format, GLsizei stride, const void* pointer)
{
    spriteArray = format == GL_T2F_C4F_N3F_V3F && stride == 0 ? static_cast<const float*>(pointer) : nullptr;
    realInterleaved(format, stride, pointer);
}

extern "C" void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    // Every wedge copy draws the same quads: the frame's first draw of them is enough.
    const int now = placeFrame % 2;
    if (spriteArray && mode == GL_QUADS && first == 0 && count % 4 == 0 && count / 4 <= MOST_SPRITES &&
        placeCount[now] < 0) {
        const int n = count / 4;
        for (int i = 0; i < n; ++i) {
            float x = 0.0f, y = 0.0f;
            for (int k = 0; k < 4; ++k) {
                x += spriteArray[(4 * i + k) * STRIDE + 9];
                y += spriteArray[(4 * i + k) * STRIDE + 10];
            }
            places[now][i][0] = x / 4;
            places[now][i][1] = y / 4;
        }
        placeCount[now] = n;
    }
    realDrawArrays(mode, first, count);
}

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
            char line[96];
            const int n = std::snprintf(line, sizeof line, "%lld %.4f %.9f\n",
                                        static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec,
                                        static_cast<double>(sum) / (SIDE * SIDE * 3), placesMoved());
            if (write(fd, line, static_cast<std::size_t>(n)) != n) {
                close(fd);
                fd = -1;
            }
        }
        ++count;
    }
    // The next frame's places go where the frame before this one's were.
    ++placeFrame;
    placeCount[placeFrame % 2] = -1;
    real(window);
}
