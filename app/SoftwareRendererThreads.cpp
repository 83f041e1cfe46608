// See SoftwareRendererThreads.h.
#include "app/SoftwareRendererThreads.h"

#include <sched.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int fewest = 4;
constexpr long long pixelsPerThread = 1'000'000;
// Mesa's own ceiling.
constexpr int most = 32;

int usableCores()
{
    // The affinity mask can hold fewer cores than the machine has, for instance under taskset. The
    // fallback may report 0 when the count is unknown, so it is raised to 1.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

long long largestDisplayPixels()
{
    // On Wayland the desktop mode is in the compositor's units, which a scaled output
    // outnumbers in the pixels drawn; its native mode is the first listed.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool wayland = driver && SDL_strcmp(driver, "wayland") == 0;
    // Stays 0 if no display can be read, which softwareRendererThreads turns into its minimum.
    long long largest = 0;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0)
            largest = std::max(largest, static_cast<long long>(mode.w) * mode.h);
        if (wayland && SDL_GetDisplayMode(i, 0, &mode) == 0)
            largest = std::max(largest, static_cast<long long>(mode.w) * mode.h);
    }
    return largest;
}

}  // namespace

int softwareRendererThreads(long long pixels, int cores)
{
    // Rounds up to whole millions: 2560x1440 is 3,686,400 pixels and gives 4, 3840x2160 is
    // 8,294,400 and gives 9.
    const long long wanted = std::max<long long>(fewest, (std::max(0LL, pixels) + pixelsPerThread - 1) / pixelsPerThread);
    // The core count overrides the minimum of four, so 2 cores give 2 threads.
    return static_cast<int>(std::clamp<long long>(wanted, 1, std::clamp(cores, 1, most)));
}

void limitSoftwareRendererThreads()
{
    const char* set = std::getenv("LP_NUM_THREADS");
    if (set && *set)
        return;
    const std::string count = std::to_string(softwareRendererThreads(largestDisplayPixels(), usableCores()));
    // Overwriting is needed because a variable that is set but empty also gets here.
    setenv("LP_NUM_THREADS", count.c_str(), 1);
}
