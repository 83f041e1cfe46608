// See FramePacer.h.
#include "timing/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double nsPerSecond = 1e9;
// A frame needs this share of its interval or less, so a little jitter is no miss.
constexpr double fitShare = 0.92;
// A slower pace is left once frames would fit sooner with this much to spare for so long,
// counted in time: at the slowest pace a second is five frames, not ninety. It goes
// straight to the fastest pace the measured work allows, so a stall that has passed
// (a build, a page of swap) costs a second or two of slow pictures, not minutes.
constexpr double relaxShare = 0.85;
constexpr std::int64_t relaxNs = 1000000000;
// A faster pace that fails again this soon after it was taken was no real relief: the
// next try waits three times as long, so a machine on the edge does not switch back and
// forth every few seconds. A faster pace that holds this long brings the wait back to
// its least, so a later stall is again left at once.
constexpr std::int64_t relapseNs = 10000000000;
constexpr std::int64_t mostRelaxNs = relaxNs * 64;
constexpr int mostDivisor = 12;
// A pace kept this long before the machine got busy is known to hold: once the frames
// fit it again it is taken back at once, even without the room to spare a new one needs.
constexpr std::int64_t provenNs = 1000000000;
constexpr std::int64_t pauseNs = 250000000;
// A frame is begun this far ahead of its swap: the longest working time of the latest
// frames, a quarter more, and a little besides for a sleep that wakes late. Frames are
// begun at once until a dozen were measured.
constexpr double leadShare = 1.25;
constexpr std::int64_t leadSpareNs = 2000000;
constexpr int leadAfterFrames = 12;
// Swaps that wait this long, as a rule, hold the call until the refresh.
constexpr std::int64_t swapHoldsNs = 1000000;

template <std::size_t N>
std::int64_t percentile(const std::array<std::int64_t, N>& ring, int count, double p)
{
    std::array<std::int64_t, N> v{};
    const int n = std::min<int>(count, static_cast<int>(N));
    std::copy(ring.begin(), ring.begin() + n, v.begin());
    std::sort(v.begin(), v.begin() + n);
    return v[static_cast<std::size_t>(p * (n - 1))];
}

}  // namespace

FramePacer::FramePacer(double refreshHz, int capFps, bool swapsWait)
    : capFps_(std::max(0, capFps)), swapsWait_(swapsWait), relaxAfterNs_(relaxNs)
{
    const double hz = refreshHz > 0.0 && std::isfinite(refreshHz) ? refreshHz : defaultRefreshHz;
    refreshNs_ = static_cast<std::int64_t>(std::llround(nsPerSecond / hz));
    // With the display pacing, a cap takes the whole fraction of the refresh at or below it.
    if (capFps_ > 0 && capFps_ < hz)
        capDivisor_ = static_cast<int>(std::ceil(hz / capFps_ - 1e-6));
    unitNs_ = refreshNs_;
    if (!swapsWait_ && capFps_ > 0 && capFps_ < hz)
        unitNs_ = static_cast<std::int64_t>(std::llround(nsPerSecond / capFps_));
    divisor_ = swapsWait_ ? capDivisor_ : 1;
}

void FramePacer::restart()
{
    started_ = false;
    swapCount_ = 0;
}

std::int64_t FramePacer::drawAt() const
{
    if (!started_ || leadWorkCount_ < leadAfterFrames)
        return 0;
    const int n = std::min<int>(leadWorkCount_, static_cast<int>(leadWork_.size()));
    const std::int64_t longest = *std::max_element(leadWork_.begin(), leadWork_.begin() + n);
    const std::int64_t leadNs = static_cast<std::int64_t>(leadShare * static_cast<double>(longest)) + leadSpareNs;
    if (!swapsWait_)
        return deadlineNs_ - leadNs;
    // A swap that holds its call until the refresh returns on it, and the next refresh
    // is an interval on. One that returns at once and holds the next frame's first call
    // instead tells nothing of when the refresh comes: that frame is begun at once, and
    // the driver paces it.
    return swapsHold_ ? lastSwapNs_ + intervalNs() - leadNs : 0;
}

std::int64_t FramePacer::begin(std::int64_t beginNs)
{
    beginNs_ = beginNs;
    // After a pause (minimised, a stall) the pace starts afresh instead of catching up.
    // A frame begun late on purpose is no pause, however slow the pace.
    if (started_ && beginNs - lastSwapNs_ > pauseNs + intervalNs())
        started_ = false;
    if (!started_) {
        started_ = true;
        fresh_ = true;
        // Time away is no calm.
        calmSinceNs_ = -1;
        startedAtNs_ = beginNs;
        deadlineNs_ = beginNs;
        lastSwapNs_ = beginNs;
        return beginNs + static_cast<std::int64_t>(swapNs_);
    }
    if (swapsWait_)
        deadlineNs_ = std::max(lastSwapNs_ + intervalNs(), beginNs);
    return deadlineNs_ + static_cast<std::int64_t>(swapNs_);
}

std::int64_t FramePacer::swapAt(std::int64_t readyNs)
{
    readyNs_ = readyNs;
    return swapsWait_ ? readyNs : std::max(readyNs, deadlineNs_);
}

void FramePacer::swapped(std::int64_t callNs, std::int64_t returnedNs)
{
    const std::int64_t swapNs = returnedNs - callNs;
    if (!swapsWait_)
        swapNs_ += (swapNs_ == 0.0 ? 1.0 : 0.1) * (static_cast<double>(swapNs) - swapNs_);
    else
    {
        // Order does not count here, only the latest few.
        swapTakes_[swapTakeCount_ % swapTakes_.size()] = swapNs;
        if (++swapTakeCount_ == 2 * static_cast<int>(swapTakes_.size()))
            swapTakeCount_ = static_cast<int>(swapTakes_.size());
    }
    // A swap that waits for the display is no work of the frame's.
    judge(readyNs_ - beginNs_ + (swapsWait_ ? 0 : swapNs), returnedNs);
    const bool waited = swapsWait_;
    judgeSwaps(returnedNs - lastSwapNs_);
    lastSwapNs_ = returnedNs;
    if (swapsWait_)
        return;
    if (waited) {
        // Swaps turned out not to wait: the timer takes over from here.
        deadlineNs_ = returnedNs + intervalNs();
        return;
    }
    // The next deadline keeps the phase; a frame that missed its own starts a new one, so
    // a stall is not followed by a burst of short frames. The first frame sets the phase
    // by when it went up.
    deadlineNs_ = fresh_ ? callNs + intervalNs() : deadlineNs_ + intervalNs();
    fresh_ = false;
    if (deadlineNs_ < returnedNs + intervalNs() / 4)
        deadlineNs_ = returnedNs + intervalNs();
}

void FramePacer::judge(std::int64_t workNs, std::int64_t nowNs)
{
    // Order does not count here, only the latest.
    leadWork_[leadWorkCount_ % leadWork_.size()] = workNs;
    if (++leadWorkCount_ == 2 * static_cast<int>(leadWork_.size()))
        leadWorkCount_ = static_cast<int>(leadWork_.size());
    work_[workCount_ % work_.size()] = workNs;
    workAt_[workCount_ % work_.size()] = nowNs;
    ++workCount_;
    const int floorDivisor = swapsWait_ ? capDivisor_ : 1;
    if (workCount_ < recentFrames)
        return;
    if (paceSinceNs_ < 0)
        paceSinceNs_ = nowNs;
    if (relaxedAtNs_ >= 0 && nowNs - relaxedAtNs_ >= relapseNs) {
        relaxAfterNs_ = relaxNs;
        relaxedAtNs_ = -1;
    }
    const int before = divisor_;
    decide(floorDivisor, nowNs);
    if (divisor_ != before) {
        // A new pace is measured afresh; swap intervals kept at the old one would pass
        // for swaps that do not wait.
        paceSinceNs_ = nowNs;
        workCount_ = 0;
        swapCount_ = 0;
    }
}

void FramePacer::decide(int floorDivisor, std::int64_t nowNs)
{
    const double unit = static_cast<double>(unitNs_);
    const double busy = static_cast<double>(percentile(work_, workCount_, 0.85));
    const int need = std::clamp(static_cast<int>(std::ceil(busy / (unit * fitShare))), floorDivisor, mostDivisor);
    // At the slowest pace already, frames too slow for it leave nothing to do but wait for
    // them to get faster.
    if (busy > divisor_ * unit * fitShare && need > divisor_) {
        // Frames that need no slower a pace than the one just left are a relapse; slower
        // ones are a new cause, a stall, and the faster pace held until it came.
        if (relaxedAtNs_ >= 0 && need <= relaxedFrom_) {
            relaxAfterNs_ = std::min(mostRelaxNs, relaxAfterNs_ * 3);
        } else if (nowNs - paceSinceNs_ >= provenNs) {
            provenDivisor_ = provenDivisor_ > 0 ? std::min(provenDivisor_, divisor_) : divisor_;
        }
        divisor_ = need;
        relaxedAtNs_ = -1;
        calmSinceNs_ = -1;
        return;
    }
    // Whether to go faster is judged by the latest frames alone, so the slow ones of a
    // stall that has passed do not linger in the judgement.
    const std::size_t n = work_.size();
    std::array<std::int64_t, recentFrames> latest{};
    for (int i = 0; i < recentFrames; ++i)
        latest[i] = work_[(workCount_ - 1 - i) % n];
    const double recent = static_cast<double>(percentile(latest, recentFrames, 0.85));
    // The fastest pace that fits these frames with room to spare, or the pace that held
    // before the machine got busy where they fit it as they did then.
    int allowed = std::max(floorDivisor, static_cast<int>(recent / (unit * relaxShare)) + 1);
    if (provenDivisor_ > 0 && provenDivisor_ < allowed && recent <= provenDivisor_ * unit * fitShare)
        allowed = std::max(floorDivisor, provenDivisor_);
    if (allowed >= divisor_) {
        calmSinceNs_ = -1;
        return;
    }
    if (calmSinceNs_ < 0) {
        // Calm since the oldest of these frames went up, or since the pace started afresh.
        calmSinceNs_ = std::max(workAt_[(workCount_ - recentFrames) % n], startedAtNs_);
        calmDivisor_ = allowed;
    }
    // The slowest pace the frames allowed over the whole calm spell.
    calmDivisor_ = std::max(calmDivisor_, allowed);
    if (nowNs - calmSinceNs_ >= relaxAfterNs_) {
        relaxedFrom_ = divisor_;
        divisor_ = calmDivisor_;
        if (divisor_ <= provenDivisor_)
            provenDivisor_ = 0;
        calmSinceNs_ = -1;
        relaxedAtNs_ = nowNs;
    }
}

void FramePacer::judgeSwaps(std::int64_t gapNs)
{
    if (!swapsWait_)
        return;
    swaps_[swapCount_ % swaps_.size()] = gapNs;
    ++swapCount_;
    if (swapCount_ < static_cast<int>(swaps_.size()))
        return;
    // Swaps that waited for the display come a refresh apart at least; swaps that come
    // much faster did not wait, whatever the driver said.
    if (percentile(swaps_, swapCount_, 0.5) < intervalNs() * 6 / 10) {
        swapsWait_ = false;
        swapsHold_ = false;
        if (capFps_ > 0 && capFps_ * refreshNs_ < static_cast<std::int64_t>(nsPerSecond))
            unitNs_ = static_cast<std::int64_t>(std::llround(nsPerSecond / capFps_));
        divisor_ = 1;
        workCount_ = 0;
        return;
    }
    // Judged once, while every frame is begun at once: a swap that holds the call waits
    // out the rest of the interval, one that returns at once and holds the next frame's
    // first call takes next to nothing. Frames begun late could not tell a held call from
    // a slow swap that does not wait.
    if (!swapsJudged_) {
        swapsJudged_ = true;
        swapsHold_ = percentile(swapTakes_, swapTakeCount_, 0.5) >= swapHoldsNs;
    }
}
