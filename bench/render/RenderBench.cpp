// The speed of making a video against real time, at 1280x720 and 30 fps and at
// 1920x1080 and 60 fps (the default setting, our music, an .mp4), with the share of the
// time the drawing thread spends drawing, reading back and waiting for the encoder,
// and the encoding thread's time against the whole. Files go to a scratch folder that
// is removed at the end.
// Usage: render_bench [SECONDS] [WxH FPS]...
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/VideoRender.h"

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Setting {
    int width, height, fps;
};

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
    std::vector<Setting> settings;
    for (int i = 2; i + 1 < argc; i += 2) {
        Setting s{};
        if (std::sscanf(argv[i], "%dx%d", &s.width, &s.height) == 2 && (s.fps = std::atoi(argv[i + 1])) > 0)
            settings.push_back(s);
    }
    if (settings.empty())
        settings = {{1280, 720, 30}, {1920, 1080, 60}};
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "usage: render_bench [SECONDS] [WxH FPS]...\n");
        return 2;
    }
    char folder[] = "/tmp/render_bench.XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("render_bench");
        return 1;
    }
    std::printf("%-10s %4s %7s %9s %8s %8s %8s %10s %9s\n", "size", "fps", "seconds", "realtime", "draw %",
                "read %", "wait %", "encode %", "cpu/wall");
    int status = 0;
    for (const Setting& s : settings) {
        RenderOptions options;
        options.path = std::string(folder) + "/bench.mp4";
        options.seconds = seconds;
        options.width = s.width;
        options.height = s.height;
        options.fps = s.fps;
        options.seed = 1;
        RenderStats stats;
        const double cpuStart = cpuSeconds();
        if (renderVideo(options, nullptr, &stats) != 0) {
            status = 1;
            continue;
        }
        const double cpu = cpuSeconds() - cpuStart;
        const double wall = stats.wallSeconds;
        std::printf("%4dx%-5d %4d %7.1f %8.2fx %8.1f %8.1f %8.1f %10.1f %9.2f\n", s.width, s.height, s.fps,
                    stats.seconds, stats.seconds / wall, 100 * stats.drawSeconds / wall,
                    100 * stats.readSeconds / wall, 100 * stats.waitSeconds / wall,
                    100 * stats.encodeSeconds / wall, cpu / wall);
        std::fflush(stdout);
        unlink(options.path.c_str());
    }
    rmdir(folder);
    return status;
}
