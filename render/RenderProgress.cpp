// See RenderProgress.h.
#include "render/RenderProgress.h"

namespace {

// How often the line is rewritten on a terminal, and how often one is added elsewhere.
constexpr double terminalSeconds = 0.25;
constexpr double logSeconds = 5.0;

}  // namespace

// lastShown_ begins at the start time, so the first line waits a full interval and a shorter
// render shows none.
RenderProgress::RenderProgress(double totalSeconds, bool terminal, std::FILE* out)
    : total_(totalSeconds), terminal_(terminal), out_(out), start_(Clock::now()), lastShown_(start_)
{
}

std::string RenderProgress::text(double done, double total, double elapsed)
{
    char line[96];
    // Without elapsed time there is no speed to divide out; 12 s made in 2.9 s gives 12 / 2.9,
    // shown as 4.1x.
    if (elapsed > 0.0)
        std::snprintf(line, sizeof line, "%.1f s of %.1f s, %.1fx real time", done, total, done / elapsed);
    else
        std::snprintf(line, sizeof line, "%.1f s of %.1f s", done, total);
    return line;
}

void RenderProgress::update(double done)
{
    const Clock::time_point now = Clock::now();
    const double since = std::chrono::duration<double>(now - lastShown_).count();
    if (since < (terminal_ ? terminalSeconds : logSeconds))
        return;
    // Moves only when a line is written, so calls that come too early do not put the next line
    // off.
    lastShown_ = now;
    const std::string line =
        "prismoth: " + text(done, total_, std::chrono::duration<double>(now - start_).count());
    if (terminal_)
        // Clears what a longer line left behind.
        std::fprintf(out_, "\r%s\033[K", line.c_str());
    else
        std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
    shown_ = true;
}

void RenderProgress::end()
{
    // Log lines already end in a newline; clearing shown_ keeps a second call from adding an empty
    // line.
    if (terminal_ && shown_)
        std::fputc('\n', out_);
    shown_ = false;
}
