// The listen analyser against made signals: each band's own signal lights its own meter
// and no other, silence, offsets and lone clicks leave the picture at rest, the level of
// the input does not matter once it has adapted, bad samples never reach a meter, and the
// chunking of the input changes nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listen/ListenAnalyser.h"
#include "sound/MusicMeterRanges.h"

namespace {

constexpr double rate = ListenAnalyser::sampleRate;
const int hopsPerSecond = static_cast<int>(rate / ListenAnalyser::hopFrames);

using Signal = std::vector<float>;

Signal tone(double hz, double amplitude, double seconds)
{
    Signal s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
    return s;
}

// A small deterministic generator, so irregular signals repeat exactly.
struct Lcg {
    std::uint32_t state = 12345;
    double next()  // [0, 1)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    }
};

// Single-sample clicks 120 to 380 ms apart, the first at once.
Signal clicks(double amplitude, double seconds)
{
    Signal s(static_cast<std::size_t>(seconds * rate), 0.0f);
    Lcg random;
    for (double t = 0.0; t < seconds; t += 0.12 + 0.26 * random.next())
        s[static_cast<std::size_t>(t * rate)] = static_cast<float>(amplitude);
    return s;
}

// Something like music: a swelling bass, drones at 110 and 220 Hz, a melody of decaying
// notes between 600 and 1500 Hz, and clicks; peaks near `amplitude`.
Signal musicLike(double amplitude, double seconds)
{
    Signal s(static_cast<std::size_t>(seconds * rate));
    const Signal hits = clicks(1.0, seconds);
    Lcg random;
    double noteHz = 800.0, noteStart = 0.0, phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / rate;
        if (t - noteStart > 0.3) {
            noteStart = t;
            noteHz = 600.0 + 900.0 * random.next();
        }
        phase += 2.0 * M_PI * noteHz / rate;
        const double swell = 0.6 + 0.4 * std::sin(2.0 * M_PI * 0.3 * t);
        const double bass = swell * std::sin(2.0 * M_PI * 55.0 * t);
        const double drones = (1.0 - 0.5 * swell) * (std::sin(2.0 * M_PI * 110.0 * t) + std::sin(2.0 * M_PI * 220.0 * t));
        const double melody = std::exp(-(t - noteStart) / 0.15) * std::sin(phase);
        s[i] = static_cast<float>(amplitude * (0.3 * bass + 0.1 * drones + 0.25 * melody + 0.25 * hits[i]));
    }
    return s;
}

Signal concat(Signal a, const Signal& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<ListenReading> analyse(const Signal& s, std::size_t chunk = 512)
{
    std::vector<ListenReading> readings;
    ListenAnalyser analyser([&](const ListenReading& r) { readings.push_back(r); });
    for (std::size_t i = 0; i < s.size(); i += chunk)
        analyser.process(s.data() + i, std::min(chunk, s.size() - i));
    return readings;
}

// The largest value of meter k over readings [from, to) (indices in hops; negative from
// counts from the end).
double maxOf(const std::vector<ListenReading>& r, int k, long from, long to = -1)
{
    const long n = static_cast<long>(r.size());
    if (from < 0)
        from += n;
    if (to < 0)
        to = n;
    double m = 0.0;
    for (long h = from; h < to; ++h)
        m = std::max(m, r[h].meters[k]);
    return m;
}

double percentileOf(const std::vector<ListenReading>& r, int k, long from, double q)
{
    std::vector<double> v;
    for (std::size_t h = static_cast<std::size_t>(from); h < r.size(); ++h)
        v.push_back(r[h].meters[k]);
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * (v.size() - 1))];
}

const char* meterName(int k)
{
    static const char* names[] = {"bass", "low", "low-mid", "onsets", "melody"};
    return names[k];
}

// One signal per band, each sounding only in its band.
struct OwnMeterCase {
    const char* name;
    Signal signal;
    int meter;
};

std::vector<OwnMeterCase> ownMeterCases(double seconds)
{
    return {
        {"50 Hz tone", tone(50.0, 0.5, seconds), LevelMeters::rootDrone},
        {"130 Hz tone", tone(130.0, 0.5, seconds), LevelMeters::fifthOctaveDrones},
        {"300 Hz tone", tone(300.0, 0.5, seconds), LevelMeters::highDrone},
        {"irregular clicks", clicks(0.5, seconds), LevelMeters::tabla},
        {"2 kHz tone", tone(2000.0, 0.5, seconds), LevelMeters::sitar},
    };
}

// "Only its own meter": after 8 s of adaptation, over the last 2 s, the own meter
// reaches at least half its target range (our music's 95th percentile) and every other
// meter stays at or below a quarter of its own.
TEST(ListenAnalyser, EachBandsSignalLightsOnlyItsOwnMeter)
{
    for (const OwnMeterCase& c : ownMeterCases(10.0)) {
        const auto readings = analyse(c.signal);
        const long lastTwoSeconds = -2 * hopsPerSecond;
        for (int k = 0; k < LevelMeters::count; ++k) {
            const double reached = maxOf(readings, k, lastTwoSeconds);
            const double target = MusicMeterRanges::p95[k];
            if (k == c.meter)
                EXPECT_GE(reached, 0.5 * target) << c.name << " leaves its own meter dark";
            else
                EXPECT_LE(reached, 0.25 * target) << c.name << " lights the " << meterName(k) << " meter";
        }
    }
}

// After adapting to a band's signal, a pause and the signal's return: the own meter is
// back at half its range within 25 ms of audio. Every millisecond here is one the
// picture trails the sound by, on top of the capture and the drawing; peaks held over
// whole blocks behind 10 ms averages took 27 ms.
TEST(ListenAnalyser, AReturningSignalLightsItsMeterWithin25Milliseconds)
{
    const double pause = 1.0;
    for (const OwnMeterCase& c : ownMeterCases(4.0)) {
        const Signal signal = concat(concat(c.signal, Signal(static_cast<std::size_t>(pause * rate), 0.0f)),
                                     c.signal);
        const auto readings = analyse(signal);
        const std::int64_t back = static_cast<std::int64_t>(c.signal.size() + pause * rate);
        const double half = 0.5 * MusicMeterRanges::p95[c.meter];
        // The meter has fallen during the pause...
        const auto before = std::find_if(readings.begin(), readings.end(),
                                         [&](const ListenReading& r) { return r.endFrame >= back; });
        ASSERT_NE(before, readings.begin());
        EXPECT_LT(std::prev(before)->meters[c.meter], half) << c.name;
        // ...and rises again with the sound.
        const auto lit = std::find_if(before, readings.end(), [&](const ListenReading& r) {
            return r.meters[c.meter] >= half;
        });
        ASSERT_NE(lit, readings.end()) << c.name;
        const double ms = (lit->endFrame - back) / rate * 1000.0;
        std::printf("%s: lit again after %.1f ms\n", c.name, ms);
        EXPECT_LE(ms, 25.0) << c.name;
    }
}

// A steady tone, however deep, holds its own meter still: over the last second its
// readings stay within 5 % of their largest, so the picture does not flicker with the
// tone's own ripple (a 30 Hz tone peaks only every 17 ms, three hops).
TEST(ListenAnalyser, ASteadyToneHoldsItsMeterStill)
{
    const struct {
        double hz;
        int meter;
    } cases[] = {
        {30.0, LevelMeters::rootDrone},  {50.0, LevelMeters::rootDrone},
        {130.0, LevelMeters::fifthOctaveDrones}, {300.0, LevelMeters::highDrone},
        {2000.0, LevelMeters::sitar},
    };
    for (const auto& c : cases) {
        const auto readings = analyse(tone(c.hz, 0.5, 6.0));
        double lowest = 1e9, highest = 0.0;
        for (std::size_t h = readings.size() - hopsPerSecond; h < readings.size(); ++h) {
            lowest = std::min(lowest, readings[h].meters[c.meter]);
            highest = std::max(highest, readings[h].meters[c.meter]);
        }
        ASSERT_GT(highest, 0.0) << c.hz << " Hz";
        EXPECT_LE((highest - lowest) / highest, 0.05) << c.hz << " Hz flickers the " << meterName(c.meter) << " meter";
    }
}

// When its sound stops, a meter falls as our music's meters fall, whatever the hop: by 0.7
// every three blocks (3072 frames), in steps. The melody's own level stops within a hop,
// so its steps are sharp; the deep bands' followers smooth theirs over a few hops.
TEST(ListenAnalyser, AStoppedSoundsMeterFallsBySevenTenthsEveryThreeBlocks)
{
    const Signal tone2k = tone(2000.0, 0.5, 4.0);
    const auto readings = analyse(concat(tone2k, Signal(static_cast<std::size_t>(1.5 * rate), 0.0f)));
    const auto stop = static_cast<std::int64_t>(tone2k.size());
    std::vector<std::int64_t> steps;
    std::vector<double> ratios;
    for (std::size_t h = 1; h < readings.size() && steps.size() < 3; ++h) {
        const double before = readings[h - 1].meters[LevelMeters::sitar];
        const double now = readings[h].meters[LevelMeters::sitar];
        if (readings[h].endFrame > stop && before > 0.0 && now < 0.8 * before) {
            steps.push_back(readings[h].endFrame);
            ratios.push_back(now / before);
        }
    }
    ASSERT_EQ(steps.size(), 3u) << "the melody's meter does not fall in steps";
    EXPECT_LE(steps[0] - stop, 2 * ListenAnalyser::hopFrames) << "the first step waits";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(ratios[i], 0.7, 0.02) << "step " << i;
        if (i > 0) {
            EXPECT_EQ(steps[i] - steps[i - 1], 3 * 1024) << "step " << i;
        }
    }
}

// Silence, from the start or after music, leaves every meter at exactly 0 within 8 s.
TEST(ListenAnalyser, SilenceBringsEveryMeterToRest)
{
    const Signal silence(static_cast<std::size_t>(8.0 * rate), 0.0f);
    const struct {
        const char* name;
        Signal signal;
    } cases[] = {
        {"silence", silence},
        {"music then silence", concat(musicLike(0.5, 4.0), silence)},
        {"music then -70 dBFS noise-like hum", concat(musicLike(0.5, 4.0), tone(3000.0, 0.0003, 8.0))},
    };
    for (const auto& c : cases) {
        const auto readings = analyse(c.signal);
        for (int k = 0; k < LevelMeters::count; ++k)
            EXPECT_EQ(readings.back().meters[k], 0.0) << c.name << ", " << meterName(k);
    }
}

// The same music at two levels 20 dB apart, each from a fresh start, and the loud music
// turned down by 20 dB on the way: once adapted, each meter's 95th percentile over the
// last 8 s agrees within 10 %, and lies within a factor of two of its target.
TEST(ListenAnalyser, QuietAndLoudMusicReachTheSameRange)
{
    const auto loud = analyse(musicLike(0.5, 20.0));
    const auto quiet = analyse(musicLike(0.05, 20.0));
    const auto turnedDown = analyse(concat(musicLike(0.5, 20.0), musicLike(0.05, 20.0)));
    const long lastEight = static_cast<long>(loud.size()) - 8 * hopsPerSecond;
    const long turnedLastEight = static_cast<long>(turnedDown.size()) - 8 * hopsPerSecond;
    for (int k = 0; k < LevelMeters::count; ++k) {
        const double target = MusicMeterRanges::p95[k];
        const double l = percentileOf(loud, k, lastEight, 0.95);
        const double q = percentileOf(quiet, k, lastEight, 0.95);
        const double t = percentileOf(turnedDown, k, turnedLastEight, 0.95);
        std::printf("%s: loud %.3f quiet %.3f turned down %.3f of target\n", meterName(k), l / target,
                    q / target, t / target);
        EXPECT_NEAR(q / l, 1.0, 0.1) << meterName(k);
        EXPECT_NEAR(t / l, 1.0, 0.1) << meterName(k);
        EXPECT_GE(l, 0.5 * target) << meterName(k);
        EXPECT_LE(l, 2.0 * target) << meterName(k);
    }
}

// An offset, switched on or present from the start, and a lone full-scale click in
// silence: within 1.5 s of it every meter is below a quarter of its range, and by the
// end of 8 s at rest.
TEST(ListenAnalyser, OffsetsAndALoneClickLightNothingForLong)
{
    const std::size_t eventFrame = static_cast<std::size_t>(1.0 * rate);
    Signal offsetStep(static_cast<std::size_t>(9.0 * rate), 0.0f);
    std::fill(offsetStep.begin() + eventFrame, offsetStep.end(), 0.5f);
    Signal click(static_cast<std::size_t>(9.0 * rate), 0.0f);
    click[eventFrame] = 1.0f;
    Signal negativeOffset(static_cast<std::size_t>(9.0 * rate), -0.8f);
    const struct {
        const char* name;
        Signal signal;
        std::size_t event;
    } cases[] = {
        {"offset switched on", offsetStep, eventFrame},
        {"offset from the start", negativeOffset, 0},
        {"lone click", click, eventFrame},
    };
    for (const auto& c : cases) {
        const auto readings = analyse(c.signal);
        const long settled = static_cast<long>((c.event / rate + 1.5) * hopsPerSecond);
        for (int k = 0; k < LevelMeters::count; ++k) {
            EXPECT_LE(maxOf(readings, k, settled), 0.25 * MusicMeterRanges::p95[k])
                << c.name << ", " << meterName(k);
            EXPECT_EQ(readings.back().meters[k], 0.0) << c.name << ", " << meterName(k);
        }
    }
}

// A full-scale click in the middle of quiet music: 1.5 s later the meters move as they
// would have without it (95th percentile within 10 % for the rest of the music).
TEST(ListenAnalyser, AClickInMusicDoesNotUpsetItsSensitivity)
{
    const Signal music = musicLike(0.05, 16.0);
    Signal clicked = music;
    const std::size_t clickFrame = static_cast<std::size_t>(10.0 * rate);
    clicked[clickFrame] = 1.0f;
    const auto plain = analyse(music);
    const auto withClick = analyse(clicked);
    const long after = static_cast<long>(11.5 * hopsPerSecond);
    for (int k = 0; k < LevelMeters::count; ++k) {
        const double p = percentileOf(plain, k, after, 0.95);
        const double c = percentileOf(withClick, k, after, 0.95);
        EXPECT_NEAR(c / p, 1.0, 0.1) << meterName(k);
    }
}

// NaN, infinities and absurd finite samples, scattered and in a run: every meter stays
// finite, non-negative and never subnormal, and a tone after the run still lights its
// meter as it would on a clean start.
TEST(ListenAnalyser, BadSamplesNeverReachAMeter)
{
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), 1e30f, -1e30f,
                         std::numeric_limits<float>::denorm_min()};
    Signal scattered = musicLike(0.3, 6.0);
    for (std::size_t i = 0; i < scattered.size(); i += 97)
        scattered[i] = bad[(i / 97) % 6];
    Signal run(static_cast<std::size_t>(1.0 * rate));
    for (std::size_t i = 0; i < run.size(); ++i)
        run[i] = bad[i % 6];
    const Signal after = tone(2000.0, 0.5, 10.0);
    const auto readings = analyse(concat(concat(scattered, run), after));
    for (const ListenReading& r : readings)
        for (int k = 0; k < LevelMeters::count; ++k) {
            const double v = r.meters[k];
            ASSERT_TRUE(std::isfinite(v) && v >= 0.0 && std::fpclassify(v) != FP_SUBNORMAL)
                << meterName(k) << " = " << v << " at frame " << r.endFrame;
        }
    EXPECT_GE(maxOf(readings, LevelMeters::sitar, -2 * hopsPerSecond), 0.5 * MusicMeterRanges::p95[LevelMeters::sitar]);
}

// Readings depend on the samples only, not on how the capture cuts them up: one frame
// at a time, 4096 at a time and uneven pieces give the same readings, one every hop,
// stamped with the frame at the end of their hop.
TEST(ListenAnalyser, ChunkingChangesNothing)
{
    const Signal music = musicLike(0.3, 5.0);
    const auto reference = analyse(music, 4096);
    ASSERT_EQ(reference.size(), music.size() / ListenAnalyser::hopFrames);
    for (std::size_t h = 0; h < reference.size(); ++h)
        ASSERT_EQ(reference[h].endFrame, static_cast<std::int64_t>((h + 1) * ListenAnalyser::hopFrames));

    std::vector<ListenReading> uneven;
    ListenAnalyser analyser([&](const ListenReading& r) { uneven.push_back(r); });
    Lcg random;
    for (std::size_t i = 0; i < music.size();) {
        const std::size_t n = std::min(music.size() - i, static_cast<std::size_t>(1 + 700 * random.next()));
        analyser.process(music.data() + i, n);
        i += n;
    }
    for (const auto& other : {analyse(music, 1), uneven}) {
        ASSERT_EQ(other.size(), reference.size());
        for (std::size_t h = 0; h < reference.size(); ++h) {
            ASSERT_EQ(other[h].endFrame, reference[h].endFrame);
            for (int k = 0; k < LevelMeters::count; ++k)
                ASSERT_EQ(other[h].meters[k], reference[h].meters[k]) << "hop " << h << ", " << meterName(k);
        }
    }
}

}  // namespace
