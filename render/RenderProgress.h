// The render's progress on stderr: on a terminal one line that keeps being rewritten,
// elsewhere (a log, a pipe) a line every few seconds.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

class RenderProgress {
public:
    RenderProgress(double totalSeconds, bool terminal, std::FILE* out = stderr);
    // `done` seconds of video are made; shown when a line is due.
    void update(double done);
    // Ends the rewritten line, so the next one starts on a line of its own.
    void end();
    // "12.0 s of 60.0 s, 4.1x real time" from seconds made and seconds taken.
    static std::string text(double done, double total, double elapsed);

private:
    using Clock = std::chrono::steady_clock;
    double total_;
    bool terminal_;
    std::FILE* out_;
    Clock::time_point start_, lastShown_;
    bool shown_ = false;
};
