/* Preloaded into the real program by pace.sh: every buffer swap appends the monotonic
 * time of its return, in nanoseconds, as a line of the file named by PRISMOTH_SWAP_LOG.
 * The differences of those lines are the frame intervals as the screen gets them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*SwapFunction)(void*);

void SDL_GL_SwapWindow(void* window)
{
    static SwapFunction real;
    static int fd = -2;
    if (!real)
        real = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (fd == -2) {
        const char* path = getenv("PRISMOTH_SWAP_LOG");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }
    real(window);
    if (fd < 0)
        return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n",
                           (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    if (write(fd, line, (size_t)n) != n)
        fd = -1; /* a full disk ends the log, not the program */
}
