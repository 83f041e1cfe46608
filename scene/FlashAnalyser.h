// Counts the flashes in a sequence of frames as the accessibility rule for flashing
// defines them, so a picture can be judged safe to watch:
// - each pixel's relative luminance comes from linearised sRGB; a pixel makes a transition
//   when its luminance has moved 0.1 or more from its last extreme, against the direction
//   of its last transition, with the darker of the two states below 0.8;
// - a red transition is the same on (R - G - B) x 320 (linear, negatives taken as 0) by
//   more than 20, with the redder state a saturated red, R / (R + G + B) >= 0.8;
// - areas are 10-degree fields, a 341 x 256 window of a 1024 x 768 screen scaled with the
//   screen's width, laid at half-window steps; a field makes a transition when a quarter
//   or more of its pixels have made one in the same direction, concurrently (within
//   `concurrent` seconds) and since its own last one. Moving pictures turn pixels over
//   at scattered moments, which is not a flash;
// - a flash is a pair of opposing transitions; the count for a second is the transitions
//   of one field inside it, halved, and the worst field and second are reported.
// The program's flash guard runs one on a coarse copy of every frame and asks how many
// transitions the busiest field made in the last second; it forgets what is older.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

class FlashAnalyser {
public:
    struct Report {
        int worstGeneral = 0;         // most general flashes of one field in any one second
        int worstRed = 0;             // the same for red flashes
        double worstGeneralAt = 0.0;  // start of that second, seconds
        double worstRedAt = 0.0;
        int frames = 0;
    };

    // Frames are width x height, packed RGB, 8 bits a channel, top row first.
    FlashAnalyser(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // One frame shown at `seconds`; times must not go back.
    void add(const std::uint8_t* rgb, double seconds);
    // The worst seconds of all frames added, those forgotten included.
    Report report() const;
    // The most transitions, general or red, that any one field made at or after `seconds`.
    int transitionsSince(double seconds) const;
    // Whether any field made a transition in the last frame added.
    bool turnedNow() const { return turnedNow_; }
    // Drops the transitions made before `seconds`, keeping what they add to the report, so
    // a run of any length holds a bounded memory; returns transitionsSince(seconds).
    int forgetBefore(double seconds);

    // Rule figures, for tests and tools.
    static constexpr double luminanceStep = 0.1;
    static constexpr double darkerBelow = 0.8;
    static constexpr double redStep = 20.0;
    static constexpr double saturatedRed = 0.8;
    static constexpr double areaShare = 0.25;
    static constexpr double concurrent = 0.15;
    static double relativeLuminance(std::uint8_t r, std::uint8_t g, std::uint8_t b);

private:
    struct Tracker {
        float extreme = 0.0f;   // last extreme since the last transition
        std::int8_t dir = 0;    // direction of the last transition; 0 before the first
        float low = 0.0f;       // before the first: the lowest and highest seen
        float high = 0.0f;
        std::int32_t frame = -1;  // frame of the last transition
    };
    // A field and the times of its transitions.
    struct Field {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        std::int8_t dir[2] = {0, 0};           // general, red
        std::int32_t since[2] = {-1, -1};      // frame of the field's last transition
        std::vector<double> times[2];
    };
    int width_, height_;
    int frame_ = 0;
    std::vector<Tracker> luminance_;
    std::vector<Tracker> red_;
    std::vector<bool> redState_;  // whether the red tracker's extreme is a saturated red
    std::vector<Field> fields_;
    // Times of the latest frames, enough to tell which are concurrent; the first is that
    // of frame firstFrame_.
    std::deque<double> frameTimes_;
    std::int32_t firstFrame_ = 0;
    Report forgotten_;        // the worst of the forgotten transitions' seconds
    bool turnedNow_ = false;

    // Feeds one value to a tracker; returns the direction of a transition made, or 0.
    static int track(Tracker& t, float value, float step, float darkerBelow, int frame);
    void judgeFields(int kind);
    // Raises r's worst second of one kind (0 general, 1 red) to the worst of those that
    // start at the first `starts` of a field's transition times t.
    static void worstSecond(const std::vector<double>& t, std::size_t starts, int kind, Report& r);
};
