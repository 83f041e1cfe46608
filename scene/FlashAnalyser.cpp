// See FlashAnalyser.h.
#include "scene/FlashAnalyser.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// sRGB's transfer function undone, one entry per 8-bit code.
const std::array<float, 256>& linearTable()
{
    // Built once, on the first call, which spares three powers per pixel in every frame. Codes up
    // to 10 take the linear branch (10/255 = 0.0392); 11 is the first on the curve.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[i] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

}  // namespace

double FlashAnalyser::relativeLuminance(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const auto& lin = linearTable();
    return 0.2126 * lin[r] + 0.7152 * lin[g] + 0.0722 * lin[b];
}

FlashAnalyser::FlashAnalyser(int width, int height)
    : width_(width),
      height_(height),
      luminance_(static_cast<std::size_t>(width) * height),
      red_(static_cast<std::size_t>(width) * height),
      redState_(static_cast<std::size_t>(width) * height, false)
{
    // A 10-degree field: 341 x 256 at 1024 wide, scaled with the width, never beyond the frame.
    const int fw = std::max(1, std::min(width, static_cast<int>(std::lround(341.0 * width / 1024.0))));
    const int fh = std::max(1, std::min(height, static_cast<int>(std::lround(256.0 * width / 1024.0))));
    auto starts = [](int size, int field) {
        std::vector<int> s;
        // The strict comparison leaves the flush position to the push after the loop, so it is not
        // listed twice. The step of at least 1 keeps a one-pixel field from looping forever.
        for (int p = 0; p + field < size; p += std::max(1, field / 2))
            s.push_back(p);
        s.push_back(size - field);  // the last one flush with the far edge
        return s;
    };
    // At 64 x 48 the field is 21 x 16: columns start at 0, 10, 20, 30, 40 and 43, rows at 0, 8,
    // 16, 24 and 32, which makes 30 overlapping fields.
    for (int y : starts(height, fh))
        for (int x : starts(width, fw)) {
            Field f;
            f.x0 = x;
            f.y0 = y;
            f.x1 = x + fw;
            f.y1 = y + fh;
            fields_.push_back(f);
        }
}

// Works as a small state machine: the first frame only sets the starting point, then a first
// transition may go either way, and after that directions strictly alternate. The frame stamped
// here is what judgeFields later counts.
int FlashAnalyser::track(Tracker& t, float value, float step, float darker, int frame)
{
    if (t.frame < 0 && t.dir == 0 && frame == 0) {
        t.extreme = t.low = t.high = value;
        return 0;
    }
    if (t.dir == 0) {
        // Before the first transition either direction may come first.
        t.low = std::min(t.low, value);
        if (value > t.high)
            t.high = t.extreme = value;  // the red check wants the state at the high
        int dir = 0;
        // On a rise the darker state is the earlier low; on a fall it is the new value. From 0.30
        // to 0.36 nothing happens, and 0.41 then makes a rise.
        if (value - t.low >= step && t.low < darker)
            dir = 1;
        else if (t.high - value >= step && value < darker)
            dir = -1;
        if (dir) {
            t.dir = static_cast<std::int8_t>(dir);
            t.extreme = value;
            t.frame = frame;
        }
        return dir;
    }
    if ((t.dir > 0 && value >= t.extreme) || (t.dir < 0 && value <= t.extreme)) {
        t.extreme = value;  // the same run goes on
        return 0;
    }
    // The extreme stays put during a small reversal, so slow drifts add up: after a peak of 0.50,
    // 0.45 does nothing but 0.39 is a fall. A drop from 0.95 to 0.83 is too bright to count, yet
    // going on to 0.79 does.
    const float darkerState = std::min(value, t.extreme);
    if (std::fabs(value - t.extreme) >= step && darkerState < darker) {
        t.dir = static_cast<std::int8_t>(-t.dir);
        t.extreme = value;
        t.frame = frame;
        return t.dir;
    }
    return 0;
}

void FlashAnalyser::add(const std::uint8_t* rgb, double seconds)
{
    // Cleared for each frame; judgeFields sets it again if a field turns.
    turnedNow_ = false;
    const auto& lin = linearTable();
    const std::size_t n = luminance_.size();
    bool anyGeneral = false, anyRed = false;
    for (std::size_t i = 0; i < n; ++i) {
        const float r = lin[rgb[3 * i]], g = lin[rgb[3 * i + 1]], b = lin[rgb[3 * i + 2]];
        const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        if (track(luminance_[i], y, static_cast<float>(luminanceStep), static_cast<float>(darkerBelow), frame_))
            anyGeneral = true;

        // Red: the same tracking on (R - G - B) x 320, counted only when the redder of the
        // two states is a saturated red.
        const float q = std::max(0.0f, r - g - b) * 320.0f;
        const float sum = r + g + b;
        // Written as a product to avoid dividing, with black ruled out by the sum.
        const bool saturated = sum > 0.0f && r >= static_cast<float>(saturatedRed) * sum;
        Tracker& t = red_[i];
        // Read before it is overwritten below: on a fall the redder state is the previous extreme,
        // not this pixel value.
        const bool wasSaturated = redState_[i];
        // track tests with >=, but red must exceed 20, hence the small addition. The huge limit
        // switches the darker-state test off, as q cannot pass 320.
        const int dir = track(t, q, static_cast<float>(redStep) + 1e-3f, 1e9f, frame_);
        if (dir) {
            // Not a red transition unless the redder state is saturated: the tracker
            // moves on, but the pixel does not count.
            if (!(dir > 0 ? saturated : wasSaturated))
                t.frame = -2;
            anyRed = true;
        }
        // Exact equality is sound here because track stores the value itself, unchanged, as the
        // extreme.
        if (t.extreme == q)
            redState_[i] = saturated;  // the extreme is this state now
    }
    frameTimes_.push_back(seconds);
    // Drops old times while the second one is already outside the concurrent window, and moves
    // firstFrame_ along, so frameTimes_[f - firstFrame_] remains the time of frame f.
    while (frameTimes_.size() > 2 && seconds - frameTimes_[1] > concurrent) {
        frameTimes_.pop_front();
        ++firstFrame_;
    }
    // A field can turn only when some pixel has, so quiet frames skip the scan. This must precede
    // the increment of frame_, which the trackers were stamped with.
    if (anyGeneral)
        judgeFields(0);
    if (anyRed)
        judgeFields(1);
    ++frame_;
}

void FlashAnalyser::judgeFields(int kind)
{
    const std::vector<Tracker>& trackers = kind == 0 ? luminance_ : red_;
    // The earliest frame whose transitions are concurrent with this one's.
    int first = frame_;
    // Steps back while the frame before is close enough. With frames at 0.00, 0.10 and 0.20, the
    // last one reaches back to frame 1.
    while (first > firstFrame_ && frameTimes_.back() - frameTimes_[first - 1 - firstFrame_] <= concurrent)
        --first;
    for (Field& f : fields_) {
        // A pixel counts only if it turned after this frame number, so one already used for the
        // field's last transition is not used again. It is never below -1, which keeps out the red
        // pixels marked -2.
        const int after = std::max(f.since[kind], first - 1);
        int up = 0, down = 0;
        for (int y = f.y0; y < f.y1; ++y) {
            const Tracker* row = trackers.data() + static_cast<std::size_t>(y) * width_;
            for (int x = f.x0; x < f.x1; ++x) {
                const Tracker& t = row[x];
                if (t.frame > after) {
                    up += t.dir > 0;
                    down += t.dir < 0;
                }
            }
        }
        const double need = areaShare * (f.x1 - f.x0) * (f.y1 - f.y0);
        int dir = 0;
        // A field must alternate as its pixels do, so neighbouring entries in times are opposing
        // transitions and two of them make a flash. A 21 x 16 field needs 84 pixels.
        if (f.dir[kind] <= 0 && up >= need)
            dir = 1;
        else if (f.dir[kind] >= 0 && down >= need)
            dir = -1;
        if (dir) {
            f.dir[kind] = static_cast<std::int8_t>(dir);
            f.since[kind] = frame_;
            f.times[kind].push_back(frameTimes_.back());
            turnedNow_ = true;
        }
    }
}

void FlashAnalyser::worstSecond(const std::vector<double>& t, std::size_t starts, int kind, Report& r)
{
    int& worst = kind == 0 ? r.worstGeneral : r.worstRed;
    double& at = kind == 0 ? r.worstGeneralAt : r.worstRedAt;
    for (std::size_t i = 0; i < starts; ++i) {
        // The times are in order, so a binary search finds the end. The second is half-open: a
        // transition exactly 1.0 later is left out. Seven transitions halve to 3 flashes.
        const auto end = std::lower_bound(t.begin() + static_cast<std::ptrdiff_t>(i), t.end(), t[i] + 1.0);
        const int flashes = static_cast<int>(end - t.begin() - static_cast<std::ptrdiff_t>(i)) / 2;
        if (flashes > worst) {
            worst = flashes;
            at = t[i];
        }
    }
}

FlashAnalyser::Report FlashAnalyser::report() const
{
    // Starts from the seconds already settled by forgetBefore and adds those starting at
    // transitions still held.
    Report r = forgotten_;
    r.frames = frame_;
    for (const Field& f : fields_)
        for (int kind = 0; kind < 2; ++kind)
            worstSecond(f.times[kind], f.times[kind].size(), kind, r);
    return r;
}

int FlashAnalyser::transitionsSince(double seconds) const
{
    int most = 0;
    for (const Field& f : fields_)
        for (const std::vector<double>& t : f.times) {
            const auto from = std::lower_bound(t.begin(), t.end(), seconds);
            // The largest single list wins; general and red transitions are not added together.
            most = std::max(most, static_cast<int>(t.end() - from));
        }
    return most;
}

int FlashAnalyser::forgetBefore(double seconds)
{
    int most = 0;
    for (Field& f : fields_) {
        for (int kind = 0; kind < 2; ++kind) {
            std::vector<double>& t = f.times[kind];
            // A transition exactly at `seconds` is kept. The iterator is used for the count and
            // for worstSecond before the erase, which invalidates it.
            const auto keep = std::lower_bound(t.begin(), t.end(), seconds);
            most = std::max(most, static_cast<int>(t.end() - keep));
            // The seconds that start at a forgotten transition are counted now, while the
            // transitions they reach are still here.
            worstSecond(t, static_cast<std::size_t>(keep - t.begin()), kind, forgotten_);
            t.erase(t.begin(), keep);
        }
    }
    return most;
}
