/* Preloaded into the real program: while the file named by PRISMOTH_STALL_FLAG exists,
 * every buffer swap takes a second longer, as on a machine busy with something else; each
 * swap appends to the file named by PRISMOTH_SWAP_LOG the monotonic time of its return, in
 * nanoseconds, and 1 when it was slowed, else 0. */
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

typedef void (*SwapFunction)(void*);

extern "C" void SDL_GL_SwapWindow(void* window)
{
    static SwapFunction real;
    static int fd = -2;
    static const char* flag = std::getenv("PRISMOTH_STALL_FLAG");
    if (!real)
        real = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (fd == -2) {
        const char* path = std::getenv("PRISMOTH_SWAP_LOG");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    const bool stalled = flag && access(flag, F_OK) == 0;
    if (stalled)
        usleep(1000000);
    real(window);
    if (fd < 0)
        return;
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[48];
    const int n = std::snprintf(line, sizeof line, "%lld %d\n",
                                static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec, stalled ? 1 : 0);
    if (write(fd, line, static_cast<std::size_t>(n)) != n) {
        close(fd);
        fd = -1;
    }
}
