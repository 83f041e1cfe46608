// The clock that the frames' pace and the meters follow, fed the timing replies a real
// server gives: a read index that moves in steps of the server's period, answers that
// come late or in bursts. The frame loop is simulated on a virtual clock, paced as the
// program paces it, so the frames it asks for can be timed exactly.
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "soundserver/HeardClock.h"
#include "soundserver/OutputLead.h"

namespace {

constexpr double rate = 22050.0;
constexpr int block = 1024;
constexpr std::int64_t ms = 1'000'000;
const double blockMs = 1000.0 * block / rate;

struct Reply {
    std::int64_t serverNs;   // when the server took its figures
    std::int64_t arrivesNs;  // when the answer reaches the client
    double frame;            // the heard frame the figures give
    bool playing;
};

struct Scenario {
    const char* name;
    int stepFrames;        // the server reads in pieces of this size
    double sinkLatency;    // frames, as the server reports them (0 on some servers)
    int intervalMs;        // between timing questions
    int lateMaxMs;         // answers arrive up to this late
    int burst;             // answers held back and delivered this many at once
};

// What the server says over `seconds`: the read index runs a step ahead of the ear.
std::vector<Reply> replies(const Scenario& s, double seconds, std::mt19937& random)
{
    std::vector<Reply> out;
    std::uniform_int_distribution<int> late(0, std::max(0, s.lateMaxMs) * 1000);
    std::vector<Reply> held;
    const std::int64_t startNs = 50 * ms;  // the sink starts to play
    for (std::int64_t t = 10 * ms; t < seconds * 1e9; t += s.intervalMs * ms) {
        Reply r;
        r.serverNs = t + 300'000;
        const double played = std::max(0.0, (r.serverNs - startNs) * 1e-9 * rate);
        const double read = std::ceil(played / s.stepFrames) * s.stepFrames;
        r.playing = r.serverNs >= startNs;
        r.frame = read - s.sinkLatency;
        r.arrivesNs = r.serverNs + 300'000 + late(random) * 1000LL;
        held.push_back(r);
        if (static_cast<int>(held.size()) >= std::max(1, s.burst)) {
            const std::int64_t release = held.back().arrivesNs;
            for (Reply& h : held) {
                h.arrivesNs = std::max(h.arrivesNs, release);
                out.push_back(h);
            }
            held.clear();
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Reply& a, const Reply& b) { return a.arrivesNs < b.arrivesNs; });
    return out;
}

// Something that turns replies into the heard frame at a moment.
struct Estimator {
    std::function<void(const Reply&)> take;
    std::function<double(std::int64_t)> frameAt;  // NaN while nothing is known
};

Estimator heardClock(HeardClock& clock)
{
    return {[&clock](const Reply& r) { clock.observe(r.serverNs, r.frame, r.playing); },
            [&clock](std::int64_t t) {
                return clock.line().known() ? clock.line().frameAt(t, rate) : std::nan("");
            }};
}

// The way the program told the time before: each answer re-stamped on arrival and
// extrapolated from there.
Estimator restampedOnArrival(ClockLine& last)
{
    return {[&last](const Reply& r) { last = ClockLine{r.frame, r.arrivesNs, 1.0, r.playing}; },
            [&last](std::int64_t t) { return last.known() ? last.frameAt(t, rate, 0.25) : std::nan(""); }};
}

// The program's frame loop: draw, then wait for the pace in short slices and render the
// blocks due. Returns the moments blocks were rendered, and how many each time.
struct Frame {
    std::int64_t ns;
    int blocks;
};

std::vector<Frame> paceFrames(const std::vector<Reply>& answers, Estimator estimator, double seconds,
                              std::mt19937& random)
{
    const OutputPacer pacer = outputLeadPacer(rate, block);
    std::uniform_int_distribution<int> drawUs(4000, 12000);
    std::vector<Frame> frames;
    double written = rate;  // the one-second pre-roll
    std::size_t next = 0;
    std::int64_t t = 0;
    while (t < seconds * 1e9) {
        t += drawUs(random) * 1000LL;
        double waited = 0.0;
        for (;;) {
            while (next < answers.size() && answers[next].arrivesNs <= t)
                estimator.take(answers[next++]);
            const double heard = estimator.frameAt(t);
            const double queued = std::isnan(heard) ? written : written - std::min(heard, written);
            const int due = std::min(pacer.blocksDue(queued), outputCatchUpBlocks);
            if (due > 0) {
                written += due * block;
                frames.push_back({t, due});
                break;
            }
            if (waited >= outputMaxWaitSeconds)
                break;
            const double slice = std::max(0.0005, std::min(pacer.secondsUntilDue(queued), 0.01));
            t += static_cast<std::int64_t>(slice * 1e9);
            waited += slice;
        }
    }
    return frames;
}

// The worst frame interval after `settleSeconds`, as a share of a block's time, and the
// most blocks any one frame rendered then.
struct Evenness {
    double worstShare = 0.0;
    int mostBlocks = 0;
};

Evenness evenness(const std::vector<Frame>& frames, double settleSeconds)
{
    Evenness e;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i - 1].ns < settleSeconds * 1e9)
            continue;
        const double intervalMs = (frames[i].ns - frames[i - 1].ns) / 1e6;
        e.worstShare = std::max(e.worstShare, std::fabs(intervalMs - blockMs) / blockMs);
        e.mostBlocks = std::max(e.mostBlocks, frames[i].blocks);
    }
    return e;
}

const Scenario scenarios[] = {
    // name, step, sink latency, interval, late, burst
    {"steps of 1024 frames, no sink latency reported", 1024, 0.0, 20, 0, 1},
    {"steps of 470 frames (a 1024 quantum at 48 kHz)", 470, 0.0, 20, 0, 1},
    {"steps of 2048 frames with a sink latency", 2048, 1500.0, 20, 1, 1},
    {"answers up to 40 ms late", 1024, 600.0, 20, 40, 1},
    {"answers in bursts of four", 1024, 0.0, 20, 2, 4},
};

}  // namespace

TEST(HeardClock, FramesFallDueEvenlyWhateverTheTimingRepliesDo)
{
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        std::mt19937 random(7);
        const std::vector<Reply> answers = replies(s, 30.0, random);
        HeardClock clock(rate);
        const Evenness e = evenness(paceFrames(answers, heardClock(clock), 30.0, random), 5.0);
        EXPECT_LE(e.worstShare, 0.10) << "a frame interval strays by " << 100.0 * e.worstShare << " % of a block";
        EXPECT_EQ(e.mostBlocks, 1);
    }
}

TEST(HeardClock, TheScenariosUnsettleAClockReStampedAtEachAnswer)
{
    // The replies above are hard enough: re-stamping each answer on arrival, as the
    // program once did, makes frames stray far beyond a tenth of a block.
    int uneven = 0;
    for (const Scenario& s : scenarios) {
        std::mt19937 random(7);
        const std::vector<Reply> answers = replies(s, 30.0, random);
        ClockLine last;
        if (evenness(paceFrames(answers, restampedOnArrival(last), 30.0, random), 5.0).worstShare > 0.10)
            ++uneven;
    }
    EXPECT_EQ(uneven, static_cast<int>(std::size(scenarios)));
}

TEST(HeardClock, StaysWithinAFewMillisecondsOfTheEarAndFollowsADriftingCard)
{
    // A card 300 ppm fast, read in steps of 1024: once settled, the line stays within
    // half a step plus 2 ms of the true heard position and never jumps between replies.
    const double drift = 1.0003;
    HeardClock clock(rate);
    double worstOff = 0.0;
    double worstJump = 0.0;
    for (std::int64_t t = 10 * ms; t < 40'000 * ms; t += 20 * ms) {
        const double truth = t * 1e-9 * rate * drift;
        const double before = clock.line().known() ? clock.line().frameAt(t, rate) : truth;
        clock.observe(t, std::ceil(truth / 1024.0) * 1024.0, true);
        const double after = clock.line().frameAt(t, rate);
        if (t > 10'000 * ms) {
            worstOff = std::max(worstOff, std::fabs(after - truth - 512.0));
            worstJump = std::max(worstJump, std::fabs(after - before));
        }
    }
    EXPECT_LT(worstOff, 0.002 * rate + 512.0 * 0.2);
    EXPECT_LT(worstJump, 0.001 * rate) << "the line jumps by " << worstJump << " frames at a reply";
}

TEST(HeardClock, StandsWhileTheStreamStandsAndTakesABigJumpAtOnce)
{
    HeardClock clock(rate);
    clock.observe(1000 * ms, 500.0, false);
    EXPECT_DOUBLE_EQ(clock.line().frameAt(1500 * ms, rate), 500.0);
    EXPECT_EQ(clock.line().timeOf(100.0, rate), 1000 * ms);

    for (int i = 0; i < 100; ++i)
        clock.observe((1020 + 20 * i) * ms, 500.0 + (20 + 20 * i) * 1e-3 * rate, true);
    const std::int64_t t = 3000 * ms;
    const double heard = clock.line().frameAt(t, rate);
    EXPECT_NEAR(heard, 500.0 + 2.0 * rate, 0.001 * rate);
    EXPECT_NEAR(static_cast<double>(clock.line().timeOf(heard, rate)), static_cast<double>(t), 1e5);

    // Moved to an output half a second behind: no slewing through that.
    clock.observe(3020 * ms, heard + 0.02 * rate - 0.5 * rate, true);
    EXPECT_NEAR(clock.line().frameAt(3020 * ms, rate), heard - 0.48 * rate, 1.0);
}
