// The frames' pace on a simulated clock: a display whose swaps wait for its refresh, and
// one whose swaps never wait, with frames of given working times.
#include "timing/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

constexpr std::int64_t ms = 1000000;

struct Display {
    double hz = 60.0;
    bool swapsWait = false;       // the swap returns at the next refresh it may use
    // Where swaps wait: the swap returns at once instead and the next frame's first call
    // is held until the refresh that puts this one up.
    bool holdsNextFrame = false;
    std::int64_t swapCost = 1 * ms;  // where it does not wait: the time to put a frame up
    std::int64_t wakeLateNs = 0;     // how late a wait for the timer's deadline returns
};

struct Swaps {
    std::vector<std::int64_t> swaps;  // when each swap returned
    std::vector<std::int64_t> shows;  // when each frame was drawn to be shown
    std::vector<std::int64_t> begins;  // when each frame was begun
    std::vector<std::int64_t> presents;  // when each frame went up
    std::vector<int> divisors;
};

// One frame begun at t, or later when the pacer says, working workNs before its swap; t
// moves on to the swap's return.
void frame(FramePacer& pacer, const Display& d, Swaps& r, std::int64_t& t, std::int64_t workNs)
{
    const double refresh = 1e9 / d.hz;
    if (pacer.drawAt() > t)
        t = pacer.drawAt() + d.wakeLateNs;
    r.begins.push_back(t);
    r.shows.push_back(pacer.begin(t));
    if (d.holdsNextFrame && !r.presents.empty())
        t = std::max(t, r.presents.back());
    t += workNs;
    const std::int64_t at = pacer.swapAt(t);
    EXPECT_GE(at, t) << "a swap is never asked for before the frame is drawn";
    if (at > t)
        t = at + d.wakeLateNs;
    const std::int64_t call = t;
    if (d.swapsWait) {
        // The next refresh at or after the call that keeps the asked interval.
        const int interval = std::max(1, pacer.swapInterval());
        const auto last = r.presents.empty() ? 0 : r.presents.back();
        const double earliest = std::max<double>(call, last + (interval - 0.5) * refresh);
        t = static_cast<std::int64_t>(std::ceil(earliest / refresh) * refresh);
        r.presents.push_back(t);
        if (d.holdsNextFrame)
            t = call + ms / 20;
    } else {
        t += d.swapCost;
        r.presents.push_back(t);
    }
    pacer.swapped(call, t);
    r.swaps.push_back(t);
    r.divisors.push_back(pacer.divisor());
}

// Frames drawn one after another, each working workNs(frame) before its swap.
Swaps run(FramePacer& pacer, const Display& d, int frames, const std::function<std::int64_t(int)>& workNs,
          std::int64_t t = 5 * ms)
{
    Swaps r;
    for (int f = 0; f < frames; ++f)
        frame(pacer, d, r, t, workNs(f));
    return r;
}

// Spells of frame time whose frames each work the same time; a spell of no work is time
// away (minimised), without frames.
struct Spell {
    double seconds;
    std::int64_t workNs;
    // When set, the work at the fastest pace instead: a renderer that competes with
    // itself, a machine on the edge.
    std::int64_t fastWorkNs = 0;
};

// Frames drawn one after another through the spells; the times the spells end, in ends.
Swaps runSpells(FramePacer& pacer, const Display& d, const std::vector<Spell>& spells,
                std::vector<std::int64_t>& ends)
{
    Swaps r;
    std::int64_t t = 5 * ms;
    for (const Spell& s : spells) {
        const std::int64_t end = t + static_cast<std::int64_t>(s.seconds * 1e9);
        if (s.workNs == 0)
            t = end;
        while (t < end)
            frame(pacer, d, r, t, s.fastWorkNs > 0 && pacer.divisor() == 1 ? s.fastWorkNs : s.workNs);
        ends.push_back(t);
    }
    return r;
}

// How long after `from` the divisor came down to `target` to stay; -1: never.
double secondsUntilDivisor(const Swaps& r, std::int64_t from, int target)
{
    std::size_t settled = r.swaps.size();
    for (std::size_t i = r.swaps.size(); i-- > 0 && r.divisors[i] == target;)
        settled = i;
    if (settled == r.swaps.size())
        return -1.0;
    return std::max<double>(0.0, (r.swaps[settled] - from) / 1e9);
}

// The intervals between the swaps of frames first.., sorted.
std::vector<double> intervalsMs(const Swaps& r, std::size_t first)
{
    std::vector<double> v;
    for (std::size_t i = std::max<std::size_t>(first, 1); i < r.swaps.size(); ++i)
        v.push_back((r.swaps[i] - r.swaps[i - 1]) / 1e6);
    std::sort(v.begin(), v.end());
    return v;
}

double median(const std::vector<double>& v) { return v[v.size() / 2]; }
double p95(const std::vector<double>& v) { return v[static_cast<std::size_t>(0.95 * (v.size() - 1))]; }

TEST(FramePacer, ATimerKeepsTheRateWhereSwapsDoNotWait)
{
    const struct {
        double hz;
        int cap;
        double expectedMs;
    } cases[] = {
        {60.0, 0, 1000.0 / 60},
        {0.0, 0, 1000.0 / 60},  // no rate reported: 60 Hz
        {144.0, 0, 1000.0 / 144},
        {60.0, 30, 1000.0 / 30},
        {60.0, 45, 1000.0 / 45},  // a timer can keep any cap
        {60.0, 1000, 1000.0 / 60},  // a cap above the refresh changes nothing
    };
    for (const auto& c : cases) {
        FramePacer pacer(c.hz, c.cap, false);
        const Swaps r = run(pacer, Display{}, 300, [](int f) { return (3 + f % 3) * ms; });
        const std::vector<double> v = intervalsMs(r, 10);
        EXPECT_NEAR(median(v), c.expectedMs, 0.01) << c.hz << " Hz, cap " << c.cap;
        EXPECT_NEAR(p95(v), c.expectedMs, 0.01) << c.hz << " Hz, cap " << c.cap;
        EXPECT_NEAR(v.front(), c.expectedMs, 0.01) << c.hz << " Hz, cap " << c.cap;
        // Each frame is drawn for the moment it goes up: its deadline and the swap's time.
        for (std::size_t f = 10; f < r.shows.size(); ++f)
            ASSERT_NEAR(static_cast<double>(r.shows[f]), static_cast<double>(r.swaps[f]), 0.2 * ms) << f;
    }
}

TEST(FramePacer, WhereTheTimerPacesFramesAreBegunAsLateAsTheirWorkAllows)
{
    // Begun just early enough, the frame's picture is at most a few milliseconds old when
    // it goes up, and no frame misses its deadline, though work varies and now and then
    // spikes: only the first spike, which nothing foretold, may.
    const struct {
        const char* label;
        int cap;
        std::function<std::int64_t(int)> work;
        double mostAheadMs;  // from a frame's beginning to its swap
    } cases[] = {
        {"steady 3 ms", 0, [](int) { return 3 * ms; }, 1.25 * 3 + 2 + 0.1},
        {"2 and 6 ms", 0, [](int f) { return (f % 2 ? 6 : 2) * ms; }, 1.25 * 6 + 2 + 0.1},
        {"3 ms, 8 every 100", 0, [](int f) { return (f % 100 == 50 ? 8 : 3) * ms; }, 1.25 * 8 + 2 + 0.1},
        {"30 a second, 5 ms", 30, [](int) { return 5 * ms; }, 1.25 * 5 + 2 + 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FramePacer pacer(60.0, c.cap, false);
        Display d;
        d.swapCost = 0;
        const Swaps r = run(pacer, d, 600, c.work);
        const std::vector<double> v = intervalsMs(r, 60);
        const double interval = pacer.intervalNs() / 1e6;
        EXPECT_NEAR(v.front(), interval, 0.01) << "no frame late";
        EXPECT_NEAR(v.back(), interval, 0.01) << "no frame late";
        double most = 0;
        for (std::size_t f = 60; f < r.swaps.size(); ++f)
            most = std::max(most, (r.swaps[f] - r.begins[f]) / 1e6);
        EXPECT_LE(most, c.mostAheadMs) << "begun this long before the swap";
    }

    // The first frames, whose times are not yet known, are begun at once: a slow one
    // among them (shaders made on first use) still goes up on time.
    FramePacer pacer(60.0, 0, false);
    Display d;
    d.swapCost = 0;
    const Swaps r = run(pacer, d, 40, [](int f) { return (f == 8 ? 14 : 3) * ms; });
    const std::vector<double> v = intervalsMs(r, 1);
    EXPECT_NEAR(v.back(), 1000.0 / 60, 0.01) << "no frame late";
}

TEST(FramePacer, WhereSwapsWaitFramesAreBegunLateOnlyWhereTheSwapHoldsTheCall)
{
    // A swap that holds its call until the refresh tells when the next one comes, and
    // every refresh, or every other one, brings a frame begun just in time. One that
    // returns at once and holds the next frame's first call (the program finishes each
    // swap so that drivers do not, but one might still) does not tell: its frames are
    // begun at once, as before.
    for (const bool holdsNext : {false, true})
        for (const int cap : {0, 30}) {
            SCOPED_TRACE(::testing::Message() << (holdsNext ? "next frame held" : "swap held") << ", cap " << cap);
            Display d;
            d.swapsWait = true;
            d.holdsNextFrame = holdsNext;
            FramePacer pacer(60.0, cap, true);
            const Swaps r = run(pacer, d, 600, [](int) { return 3 * ms; });
            ASSERT_TRUE(pacer.swapsWait());
            std::vector<double> v;
            for (std::size_t f = 61; f < r.presents.size(); ++f)
                v.push_back((r.presents[f] - r.presents[f - 1]) / 1e6);
            std::sort(v.begin(), v.end());
            const double interval = cap ? 2000.0 / 60 : 1000.0 / 60;
            if (!holdsNext) {
                EXPECT_NEAR(v.front(), interval, 0.01);
                EXPECT_NEAR(v.back(), interval, 0.01);
            }
            for (std::size_t f = 61; f < r.swaps.size(); ++f) {
                const double ahead = (r.presents[f] - r.begins[f]) / 1e6;
                if (holdsNext)
                    ASSERT_LE(r.begins[f] - r.swaps[f - 1], 0) << f << ": begun as soon as the last swap returned";
                else
                    ASSERT_LE(ahead, 1.25 * 3 + 2 + 0.1) << f << ": begun this long before it went up";
            }
        }
}

TEST(FramePacer, SlowFramesTakeAnEvenWholeFractionOfTheRefreshAndComeBackWhenCheap)
{
    for (bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "swaps wait" : "timer");
        Display d;
        d.swapsWait = waits;
        FramePacer pacer(60.0, 0, waits);
        // 22 ms frames at 60 Hz: every other refresh; 40 ms: every third.
        const auto work = [](int f) -> std::int64_t {
            return f < 300 ? 22 * ms : f < 600 ? 40 * ms : 4 * ms;
        };
        const Swaps r = run(pacer, d, 900, work);
        Swaps part;
        part.swaps.assign(r.swaps.begin() + 50, r.swaps.begin() + 300);
        EXPECT_NEAR(median(intervalsMs(part, 0)), 2000.0 / 60, 0.6);
        EXPECT_LE(p95(intervalsMs(part, 0)), 1.25 * median(intervalsMs(part, 0)));
        EXPECT_EQ(r.divisors[299], 2);
        part.swaps.assign(r.swaps.begin() + 350, r.swaps.begin() + 600);
        EXPECT_NEAR(median(intervalsMs(part, 0)), 3000.0 / 60, 0.6);
        EXPECT_LE(p95(intervalsMs(part, 0)), 1.25 * median(intervalsMs(part, 0)));
        EXPECT_EQ(r.divisors[599], 3);
        // Cheap frames again: back to every refresh.
        EXPECT_EQ(r.divisors.back(), 1);
        part.swaps.assign(r.swaps.end() - 60, r.swaps.end());
        EXPECT_NEAR(median(intervalsMs(part, 0)), 1000.0 / 60, 0.6);
    }
}

TEST(FramePacer, AMachineOnTheEdgeTriesTheFasterPaceLessAndLessOften)
{
    // Frames that miss a refresh at 60 a second but fit with room to spare at 30 (a
    // renderer that competes with itself): the pace must not flap every few seconds.
    for (bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "swaps wait" : "timer");
        Display d;
        d.swapsWait = waits;
        FramePacer pacer(60.0, 0, waits);
        const Swaps r = run(pacer, d, 3000, [&](int) { return pacer.divisor() == 1 ? 18 * ms : 10 * ms; });
        int tries = 0;
        for (std::size_t f = 1; f < r.divisors.size(); ++f)
            tries += r.divisors[f] < r.divisors[f - 1];
        EXPECT_GE(tries, 2) << "the faster pace is still tried";
        EXPECT_LE(tries, 6) << "over 100 s at 30 frames a second";
        Swaps late;
        late.swaps.assign(r.swaps.end() - 1000, r.swaps.end());
        EXPECT_LE(p95(intervalsMs(late, 0)), 1.25 * median(intervalsMs(late, 0)));

        // Once frames are cheap for good, the fast pace comes back and stays.
        const Swaps after = run(pacer, d, 2000, [](int) { return 4 * ms; }, r.swaps.back());
        EXPECT_EQ(after.divisors.back(), 1);
        Swaps tail;
        tail.swaps.assign(after.swaps.end() - 300, after.swaps.end());
        EXPECT_NEAR(median(intervalsMs(tail, 0)), 1000.0 / 60, 0.6);
    }
}

TEST(FramePacer, AStallThatHasPassedLeavesTheSlowPaceWithinThreeSeconds)
{
    // A busy machine (a build, a page of swap) gave seconds of slow frames; once it is
    // quiet again the picture is back at the display's rate at once, not minutes later.
    const struct {
        const char* name;
        double hz;
        bool waits;
        std::int64_t workNs;        // the frames' work before and after the stall
        std::vector<Spell> before;  // what the machine did before that
        double stallSeconds = 5.0;  // of frames that each take stallWorkNs
        std::int64_t stallWorkNs = 1000 * ms;
        double calmSeconds = 20.0;  // of frames of workNs just before the stall
        std::int64_t afterWorkNs = 0;  // when set, the frames' work after the stall instead
        int settles = 1;               // the pace they come back to
    } cases[] = {
        {"timer, 60 Hz", 60.0, false, 4 * ms, {}},
        {"swaps wait, 60 Hz", 60.0, true, 4 * ms, {}},
        {"timer, 144 Hz", 144.0, false, 2 * ms, {}},
        {"swaps wait, 144 Hz", 144.0, true, 2 * ms, {}},
        // Stalls that end at other moments of the pace's judgement.
        {"timer, 7 s of 1 s frames", 60.0, false, 4 * ms, {}, 7.0},
        {"timer, 10 s of 1 s frames", 60.0, false, 4 * ms, {}, 10.0},
        {"swaps wait, 8 s of 0.6 s frames", 60.0, true, 4 * ms, {}, 8.0, 600 * ms},
        {"timer, 3 s of 0.3 s frames", 60.0, false, 4 * ms, {}, 3.0, 300 * ms},
        // Frames that fit a refresh with little to spare: the pace they kept before the
        // stall is taken back, though a new one would want more room.
        {"timer, frames of 13.5 ms and a swap of 1", 60.0, false, 13500000, {}},
        {"swaps wait, frames of 14.8 ms", 60.0, true, 14800000, {}},
        // A busy spell that grows in steps: the pace that held before its first step.
        {"timer, a busy spell that grows in steps", 60.0, false, 13500000, {{20.0, 13500000}, {2.0, 25 * ms}}, 3.0,
         40 * ms, 0.0},
        // Frames that no longer fit a refresh after the stall: every other one at once,
        // without a try of the pace that held before.
        {"timer, frames too slow for a refresh after", 60.0, false, 4 * ms, {}, 5.0, 1000 * ms, 20.0, 16500000, 2},
        {"swaps wait, frames too slow for a refresh after", 60.0, true, 4 * ms, {}, 5.0, 1000 * ms, 20.0, 17 * ms,
         2},
        // A stall soon after the pace came back from a slower one is no relapse of it.
        {"timer, a stall soon after the pace came back", 60.0, false, 4 * ms, {{3.0, 22 * ms}}, 5.0, 1000 * ms, 2.5},
        {"swaps wait, a stall soon after the pace came back", 60.0, true, 4 * ms, {{3.0, 22 * ms}}, 5.0, 1000 * ms,
         2.5},
        // On the edge a while (the faster pace tried and failed, its wait grown to a
        // minute), then cheap frames until the fast pace has come back and held: the
        // grown wait is forgotten, and a later stall is left as quickly.
        {"timer, on the edge earlier", 60.0, false, 4 * ms, {{60.0, 10 * ms, 18 * ms}, {70.0, 4 * ms}}},
        {"swaps wait, on the edge earlier", 60.0, true, 4 * ms, {{60.0, 10 * ms, 18 * ms}, {70.0, 4 * ms}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Display d;
        d.hz = c.hz;
        d.swapsWait = c.waits;
        FramePacer pacer(c.hz, 0, c.waits);
        std::vector<Spell> spells = c.before;
        spells.push_back({c.calmSeconds, c.workNs});
        spells.push_back({c.stallSeconds, c.stallWorkNs});
        spells.push_back({10.0, c.afterWorkNs > 0 ? c.afterWorkNs : c.workNs});
        std::vector<std::int64_t> ends;
        const Swaps r = runSpells(pacer, d, spells, ends);
        const std::int64_t stallEnd = ends[ends.size() - 2];
        const auto stalled = std::find(r.swaps.begin(), r.swaps.end(), stallEnd) - r.swaps.begin();
        EXPECT_EQ(r.divisors[stalled], std::min<std::int64_t>(12, c.stallWorkNs * 60 / 920 / ms + 1))
            << "the pace the stall's frames need, at most every twelfth refresh";
        const double back = secondsUntilDivisor(r, stallEnd, c.settles);
        EXPECT_GE(back, 0.0) << "the pace comes back to every " << c.settles << " refreshes";
        EXPECT_GE(*std::min_element(r.divisors.begin() + stalled, r.divisors.end()), c.settles)
            << "no try of a pace too fast for the frames";
        EXPECT_LE(back, 3.0) << "seconds after the stall before that pace";
        EXPECT_EQ(pacer.swapsWait(), c.waits) << "slow frames are no sign of swaps that do not wait";
    }
}

TEST(FramePacer, TimeAwayIsNoCalm)
{
    // Frames that fit every other refresh but not every one; then cheaper ones, which
    // would fit every refresh once they have been calm a while. Minimised meanwhile: the
    // time away is not counted as calm, whichever frames came before it.
    for (const double before : {0.2, 0.6}) {
        SCOPED_TRACE(before);
        Display d;
        FramePacer pacer(60.0, 0, false);
        std::vector<std::int64_t> ends;
        const Swaps r = runSpells(pacer, d, {{3.0, 22 * ms}, {before, 6 * ms}, {30.0, 0}, {3.0, 6 * ms}}, ends);
        const auto back = std::upper_bound(r.swaps.begin(), r.swaps.end(), ends[2]) - r.swaps.begin();
        ASSERT_EQ(r.divisors[back - 1], 2) << "still every other refresh before the time away";
        // The first frames after it are judged afresh for a second of calm.
        for (auto f = back; f < static_cast<long>(r.swaps.size()) && r.swaps[f] < ends[2] + 900 * ms; ++f)
            ASSERT_EQ(r.divisors[f], 2) << (r.swaps[f] - ends[2]) / 1e6 << " ms after the time away";
        EXPECT_EQ(r.divisors.back(), 1) << "and every refresh after a second of calm";
    }
}

TEST(FramePacer, SwapsThatDoNotWaitAreFoundOutWhateverTheDriverSaid)
{
    // Vsync was granted in every case. Where the swaps return at once the timer must
    // take over, keeping the cap; swaps that do wait are believed, asked for the whole
    // fraction of the refresh at or below the cap, and the timer adds no wait of its own.
    const struct {
        int cap;
        bool waits;
        int swapInterval;  // asked of the driver at the end
        double expectedMs;
    } cases[] = {
        {0, false, 0, 1000.0 / 60},
        {30, false, 0, 1000.0 / 30},
        {45, false, 0, 1000.0 / 45},
        {0, true, 1, 1000.0 / 60},
        {30, true, 2, 1000.0 / 30},  // every other refresh
        {45, true, 2, 1000.0 / 30},  // 45 a second is no whole fraction: at or below it
        {59, true, 2, 1000.0 / 30},
        {20, true, 3, 1000.0 / 20},
        {60, true, 1, 1000.0 / 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "cap " << c.cap << (c.waits ? ", swaps wait" : ", swaps return at once"));
        Display d;
        d.swapsWait = c.waits;
        FramePacer pacer(60.0, c.cap, true);
        const Swaps r = run(pacer, d, 200, [](int) { return 2 * ms; });
        EXPECT_EQ(pacer.swapsWait(), c.waits);
        EXPECT_EQ(pacer.swapInterval(), c.swapInterval);
        const std::vector<double> v = intervalsMs(r, 100);
        EXPECT_NEAR(median(v), c.expectedMs, 0.1);
        EXPECT_NEAR(v.front(), c.expectedMs, 0.1);
        EXPECT_NEAR(v.back(), c.expectedMs, 0.1);
        // Each frame is drawn for the moment it goes up.
        for (std::size_t f = 100; f < r.shows.size(); ++f)
            ASSERT_NEAR(static_cast<double>(r.shows[f]), static_cast<double>(r.swaps[f]), 0.2 * ms) << f;
    }
}

TEST(FramePacer, TheTimerTakesOverWithoutAShortFrame)
{
    // Vsync was granted but the swaps return at once. The frame after the one that gave
    // it away already keeps to the timer: drawn for a moment still to come, and put up
    // a whole interval after the last.
    for (const int cap : {0, 30, 45}) {
        SCOPED_TRACE(::testing::Message() << "cap " << cap);
        Display d;
        FramePacer pacer(60.0, cap, true);
        Swaps r;
        std::int64_t t = 5 * ms;
        int frames = 0;
        while (pacer.swapsWait() && frames++ < 200)
            frame(pacer, d, r, t, 2 * ms);
        ASSERT_FALSE(pacer.swapsWait());
        const std::size_t found = r.swaps.size() - 1;
        const double intervalMs = pacer.intervalNs() / 1e6;
        for (int f = 0; f < 5; ++f)
            frame(pacer, d, r, t, 2 * ms);
        for (std::size_t f = found + 1; f < r.swaps.size(); ++f) {
            EXPECT_GE(r.shows[f], r.swaps[f - 1]) << "frame " << f - found << " after: drawn for a moment past";
            EXPECT_GE((r.swaps[f] - r.swaps[f - 1]) / 1e6, intervalMs - 0.1) << "frame " << f - found << " after";
        }
    }
}

TEST(FramePacer, ATimerThatWakesLateKeepsTheRate)
{
    // Each wait for the deadline overshoots a little, as sleeps do on a busy machine: the
    // next deadline still follows the schedule, so the rate holds and does not drift.
    for (std::int64_t late : {std::int64_t{100000}, std::int64_t{300000}, std::int64_t{2 * ms}}) {
        SCOPED_TRACE(::testing::Message() << "late by " << late / 1e6 << " ms");
        Display d;
        d.wakeLateNs = late;
        FramePacer pacer(60.0, 0, false);
        const Swaps r = run(pacer, d, 1210, [](int) { return 3 * ms; });
        const double seconds = (r.swaps.back() - r.swaps[10]) / 1e9;
        EXPECT_NEAR((r.swaps.size() - 11) / seconds, 60.0, 0.05) << "frames a second";
    }
}

TEST(FramePacer, APauseStartsThePaceAfreshWithoutABurst)
{
    FramePacer pacer(60.0, 0, false);
    Swaps r = run(pacer, Display{}, 30, [](int) { return 3 * ms; });
    // Minimised for two seconds: the next frame is drawn at once, the ones after at the rate.
    const std::int64_t back = r.swaps.back() + 2000 * ms;
    EXPECT_EQ(pacer.begin(back), back + 1 * ms) << "shown as it is put up, a swap later";
    std::int64_t previous = pacer.swapAt(back + 3 * ms);
    EXPECT_EQ(previous, back + 3 * ms) << "due at once";
    pacer.swapped(previous, previous + 1 * ms);
    std::int64_t t = previous + 1 * ms;
    for (int f = 0; f < 5; ++f) {
        const std::int64_t show = pacer.begin(t);
        const std::int64_t at = pacer.swapAt(t + 3 * ms);
        EXPECT_NEAR(static_cast<double>(at - previous), 1e9 / 60, 0.1 * ms) << f;
        EXPECT_GT(show, t);
        pacer.swapped(at, at + 1 * ms);
        previous = at;
        t = at + 1 * ms;
    }
}

}  // namespace
