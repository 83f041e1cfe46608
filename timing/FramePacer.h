// When a frame is drawn and shown. Frames come at every refresh of the display, or at a
// whole fraction of it when one frame takes longer than a refresh, so that every picture
// stays up equally long. Where the buffer swap waits for the display, it paces the frames
// and sets the fraction; where it does not (no vsync, a virtual display), the frames keep
// to a timer at the display's rate. Whether swaps wait is judged by measuring them, never
// by what the driver answered. Pure arithmetic over nanosecond times, so the pace can be
// checked without a display.
#pragma once
#include <array>
#include <cstdint>

class FramePacer {
public:
    // The rate taken where the display reports none.
    static constexpr double defaultRefreshHz = 60.0;

    // refreshHz: the display's rate, 0 when unknown; capFps: the most frames a second,
    // 0 for none; swapsWait: whether vsync was granted and may be trusted until measured.
    FramePacer(double refreshHz, int capFps, bool swapsWait);

    // When to begin the next frame: as late as the latest frames' working times allow
    // with room to spare, so that its picture holds the newest sound and keys when it
    // goes up. Until those times are known, after a pause, and where swaps return at once
    // and the driver holds the next frame instead, it is now (any time past).
    std::int64_t drawAt() const;
    // A frame begins at beginNs: the time it will be shown, which its picture is drawn for.
    std::int64_t begin(std::int64_t beginNs);
    // When to swap the frame that was drawn to the end at readyNs: the timer's deadline,
    // or at once where the swap itself waits.
    std::int64_t swapAt(std::int64_t readyNs);
    // The swap is called at callNs and returned at returnedNs.
    void swapped(std::int64_t callNs, std::int64_t returnedNs);
    // After a pause (minimised, a new window): the next frame starts the pace afresh.
    void restart();

    bool swapsWait() const { return swapsWait_; }
    // Frames are drawn every `divisor` refreshes.
    int divisor() const { return divisor_; }
    // The swap interval the driver should be asked for now (0 while the timer paces).
    int swapInterval() const { return swapsWait_ ? divisor_ : 0; }
    // One refresh, or one frame of the cap where the timer paces, in nanoseconds.
    std::int64_t unitNs() const { return unitNs_; }
    std::int64_t intervalNs() const { return unitNs_ * divisor_; }

private:
    void judge(std::int64_t workNs, std::int64_t nowNs);
    void decide(int floorDivisor, std::int64_t nowNs);
    void judgeSwaps(std::int64_t intervalNs);

    std::int64_t refreshNs_;
    std::int64_t unitNs_;
    int capDivisor_ = 1;
    int capFps_;
    bool swapsWait_;
    int divisor_ = 1;
    bool started_ = false;
    bool fresh_ = false;  // the frame being drawn is the first of a new pace
    std::int64_t beginNs_ = 0;
    std::int64_t startedAtNs_ = 0;  // when the pace last started afresh
    std::int64_t readyNs_ = 0;
    std::int64_t deadlineNs_ = 0;
    // How long a swap takes to put the frame up, smoothed: a timed frame shows that late.
    double swapNs_ = 0.0;
    std::int64_t lastSwapNs_ = 0;
    // The latest frames' working times over about two seconds, for how early to begin:
    // a spike is remembered that long, and frames are begun early enough for the next.
    std::array<std::int64_t, 120> leadWork_{};
    int leadWorkCount_ = 0;
    // The latest frames' working times, for the fraction, and when each went up.
    static constexpr int recentFrames = 6;
    std::array<std::int64_t, 24> work_{};
    std::array<std::int64_t, 24> workAt_{};
    int workCount_ = 0;
    std::int64_t calmSinceNs_ = -1;  // when frames began to fit a faster pace, -1: not now
    int calmDivisor_ = 1;            // the fastest pace they fitted all along since
    std::int64_t relaxAfterNs_;      // calm time before a faster pace is tried
    std::int64_t relaxedAtNs_ = -1;  // when the pace was last made faster, -1: long ago
    int relaxedFrom_ = 1;            // and the pace it left then
    std::int64_t paceSinceNs_ = -1;  // when the present pace was taken
    int provenDivisor_ = 0;          // the pace that held before a busy spell, 0: none
    // The latest swap intervals, to tell whether swaps wait.
    std::array<std::int64_t, 31> swaps_{};
    int swapCount_ = 0;
    // How long the latest waiting swaps took: one that holds the call until the refresh
    // returns on it, so the next refresh is known.
    std::array<std::int64_t, 15> swapTakes_{};
    int swapTakeCount_ = 0;
    bool swapsJudged_ = false;
    bool swapsHold_ = false;
};
