// Prints how evenly the sound device output paces the frame loop: the interval between
// the frames it releases after the one-second pre-roll, with a frame that draws nothing,
// on whatever the default output is (the PulseAudio null sink in the test setup).
// Usage: sound_pacing_bench [frames]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "soundserver/ServerOutput.h"

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 400;
    const double rate = 22050.0;
    ServerOutput output(rate);
    double phase = 0.0;
    auto tone = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const double v = 0.2 * std::sin(phase);
            phase += 2.0 * M_PI * 220.0 / rate;
            const double frame[2] = {v, v};
            output.tickFrame(frame);
        }
    };
    tone(static_cast<int>(rate));
    // Until the pre-roll has drained to the lead, frames only wait.
    for (int i = 0; i < 40; ++i)
        tone(output.blocksDue(8) * ServerOutput::blockFrames);
    const std::uint64_t underrunsBefore = output.underruns();

    using Clock = std::chrono::steady_clock;
    std::vector<double> intervals;
    int extra = 0;
    Clock::time_point last = Clock::now();
    for (int f = 0; f < frames; ++f) {
        const int blocks = output.blocksDue(8);
        extra += std::max(0, blocks - 1);
        tone(blocks * ServerOutput::blockFrames);
        const Clock::time_point now = Clock::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    const std::uint64_t underruns = output.underruns() - underrunsBefore;
    std::sort(intervals.begin(), intervals.end());
    auto at = [&](double q) { return intervals[static_cast<std::size_t>(q * (intervals.size() - 1))]; };
    const double nominal = 1024.0 / rate * 1000.0;
    std::printf("frames %d, nominal interval %.2f ms, extra blocks %d\n", frames, nominal, extra);
    std::printf("interval ms: min %.2f  p5 %.2f  median %.2f  p95 %.2f  max %.2f\n", at(0.0),
                at(0.05), at(0.5), at(0.95), at(1.0));
    std::printf("median/nominal %.3f  p95/nominal %.3f  underruns after pre-roll %llu  playing %d\n",
                at(0.5) / nominal, at(0.95) / nominal, static_cast<unsigned long long>(underruns),
                output.playing() ? 1 : 0);
    const bool even = std::fabs(at(0.5) / nominal - 1.0) <= 0.10 &&
                      std::fabs(at(0.95) / nominal - 1.0) <= 0.25 && underruns == 0 &&
                      output.playing();
    std::printf("%s\n", even ? "even: yes" : "even: NO");
    return even ? 0 : 1;
}
