// The music generator with a scripted random source and a capturing output: the beat
// timing, the order of the draws, the sitar's walk, the tabla's ranges, the meter ring
// and what survives a stop and start.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include <stk/Sitar.h>

#include "common/Random.h"
#include "sound/MusicGenerator.h"
#include "tests/sound/CapturingOutput.h"

namespace {

// Scripted 15-bit values; when the script runs out every draw is 32767, so nothing plays.
std::deque<int> script;
long draws = 0;
std::vector<std::size_t> drawFrames;  // captured frames at each draw
CapturingOutput* capture = nullptr;

int scripted()
{
    ++draws;
    drawFrames.push_back(capture ? capture->frames() : 0);
    if (script.empty())
        return 32767;
    const int value = script.front();
    script.pop_front();
    return value;
}

constexpr int never = 32767;    // draws 0.99997: no event
constexpr int always = 0;       // draws 0.0: every event
constexpr int stepStay = 1638;  // 0.05
constexpr int stepUp = 6554;    // 0.2
constexpr int stepDown = 32000; // 0.98

// One beat on which only the sitar plays, with the given step draw.
void scriptSitarBeat(int step)
{
    for (int v : {never, never, never, never, always, step, always, never})
        script.push_back(v);
}

class MusicGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MusicGenerator::resetState();
        script.clear();
        draws = 0;
        drawFrames.clear();
        setRandomSource(scripted);
        MusicGenerator::setOutputFactory([]() -> std::unique_ptr<AudioOutput> {
            auto output = std::make_unique<CapturingOutput>();
            capture = output.get();
            return output;
        });
        MusicGenerator::start(meters);
        preRollFrames = capture->frames();
    }
    void TearDown() override
    {
        MusicGenerator::stop();
        capture = nullptr;
        MusicGenerator::setOutputFactory(nullptr);
        setRandomSource(nullptr);
    }
    // Renders blocks until `beats` more beat steps have run.
    void renderBeats(int beats)
    {
        const long target = MusicGenerator::state().lastBeat.beats + beats;
        while (MusicGenerator::state().lastBeat.beats < target)
            MusicGenerator::renderBlock(meters);
    }

    const LevelMeters* meters = nullptr;
    std::size_t preRollFrames = 0;
};

TEST_F(MusicGeneratorTest, PlaysAOneSecondPreRollWithoutBeats)
{
    EXPECT_EQ(preRollFrames, 22050u);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(MusicGenerator::state().beatCountdown, 6000);
    // Nothing is heard of the blocks yet: the readers see ring entry 0, zeros at first.
    ASSERT_NE(meters, nullptr);
    for (double v : meters->level)
        EXPECT_EQ(v, 0.0);
    double peak = 0.0;
    for (double v : capture->left)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.0);  // the drones' attack is heard
}

TEST_F(MusicGeneratorTest, BeatsFallEvery6000RenderedFrames)
{
    for (int b = 0; b < 5; ++b)
        MusicGenerator::renderBlock(meters);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(MusicGenerator::state().beatCountdown, 880);
    for (int b = 0; b < 13; ++b)
        MusicGenerator::renderBlock(meters);
    // Six draws a quiet beat, after the 6000th, 12000th and 18000th frame.
    ASSERT_EQ(draws, 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(drawFrames[i] - preRollFrames, 6000u * (i / 6 + 1)) << "draw " << i;
    EXPECT_EQ(capture->frames() - preRollFrames, 18u * 1024u);
}

TEST_F(MusicGeneratorTest, DrawsInTheStatedOrder)
{
    // Drones 0 and 2 plucked, the sitar steps up at the top of its range of amplitude,
    // the tabla plays stroke 7 at its softest.
    script = {always, never, always, never, always, stepUp, 32767, always, 16384, 0};
    renderBeats(1);
    const MusicGenerator::BeatRecord& beat = MusicGenerator::state().lastBeat;
    EXPECT_EQ(draws, 10);
    EXPECT_EQ(beat.dronePlucks, 0b0101u);
    EXPECT_EQ(MusicGenerator::state().scaleIndex, 7);
    EXPECT_EQ(beat.sitarNote, 71);
    EXPECT_NEAR(beat.sitarAmplitude, 0.3 * 32767 / 32768 + 0.05, 1e-12);
    EXPECT_EQ(beat.tablaStroke, 7);
    EXPECT_NEAR(beat.tablaAmplitude, 0.3, 1e-12);
}

TEST_F(MusicGeneratorTest, TheSitarWalksTheScaleAndBouncesAtItsEnds)
{
    struct Step {
        int draw;
        int index;
        int note;
    };
    // From position 6: down to the bottom and bounce, up to the top and stay there,
    // and a stay at 5 and 10 after a step up, where the rows differ.
    const Step walk[] = {
        {stepDown, 5, 67}, {stepDown, 4, 65}, {stepDown, 3, 64}, {stepDown, 2, 62},
        {stepDown, 1, 60}, {stepDown, 0, 57}, {stepDown, 1, 60}, {stepUp, 2, 62},
        {stepUp, 3, 64},   {stepUp, 4, 65},   {stepUp, 5, 68},   {stepStay, 5, 67},
        {stepUp, 6, 69},   {stepUp, 7, 71},   {stepUp, 8, 72},   {stepUp, 9, 76},
        {stepUp, 10, 77},  {stepStay, 10, 79}, {stepUp, 11, 81}, {stepUp, 11, 81},
        {stepStay, 11, 81},
    };
    for (const Step& s : walk) {
        scriptSitarBeat(s.draw);
        renderBeats(1);
        EXPECT_EQ(MusicGenerator::state().scaleIndex, s.index) << "note " << s.note;
        EXPECT_EQ(MusicGenerator::state().lastBeat.sitarNote, s.note) << "index " << s.index;
    }
}

TEST_F(MusicGeneratorTest, TheTablaStaysWithinItsRanges)
{
    struct Case {
        int strokeDraw, amplitudeDraw, stroke;
        double amplitude;
    };
    const Case cases[] = {
        {0, 0, 0, 0.3},
        {32767, 32767, 14, 0.6 * 0.5 * 32767 / 32768 + 0.3},
        {2184, 16384, 0, 0.45},  // 15 * 2184 / 32768 = 0.9998
        {2185, 16384, 1, 0.45},  // 15 * 2185 / 32768 = 1.0002
    };
    for (const Case& c : cases) {
        for (int v : {never, never, never, never, never, always, c.strokeDraw, c.amplitudeDraw})
            script.push_back(v);
        renderBeats(1);
        EXPECT_EQ(MusicGenerator::state().lastBeat.tablaStroke, c.stroke) << c.strokeDraw;
        EXPECT_NEAR(MusicGenerator::state().lastBeat.tablaAmplitude, c.amplitude, 1e-12);
        EXPECT_LT(MusicGenerator::state().lastBeat.tablaAmplitude, 0.6);
    }
}

TEST(RandomUpTo, StaysBelowItsBound)
{
    struct Case {
        int r;
        double x, expected;
    };
    const Case cases[] = {{0, 1.0, 0.0}, {16384, 1.0, 0.5}, {32767, 1.0, 32767.0 / 32768.0},
                          {32767, 15.0, 15.0 * 32767 / 32768}};
    for (const Case& c : cases) {
        script = {c.r};
        setRandomSource(scripted);
        const double v = MusicGenerator::randomUpTo(c.x);
        setRandomSource(nullptr);
        EXPECT_DOUBLE_EQ(v, c.expected);
        EXPECT_LT(v, c.x);
    }
}

void expectSameMeters(const LevelMeters& seen, const LevelMeters& expected, int block)
{
    for (int k = 0; k < LevelMeters::count; ++k)
        EXPECT_EQ(seen[k], expected[k]) << "block " << block << " meter " << k;
}

TEST_F(MusicGeneratorTest, MetersShowTheBlockBeingHeardFromARingOfThree)
{
    // The capturing output is heard at once, so readers see each block as it is made:
    // the entry of the ring it was written into, entries 0, 1, 2, 0, ...
    const LevelMeters* ring = MusicGenerator::state().meterRing;
    for (int b = 0; b < 6; ++b) {
        MusicGenerator::renderBlock(meters);
        ASSERT_NE(meters, nullptr);
        expectSameMeters(*meters, ring[b % 3], b);
        EXPECT_EQ(MusicGenerator::state().ringIndex, (b + 1) % 3);
    }
    EXPECT_GT((*meters)[LevelMeters::rootDrone], 0.0);
    EXPECT_GT((*meters)[LevelMeters::fifthOctaveDrones], 0.0);
    EXPECT_GT((*meters)[LevelMeters::highDrone], 0.0);
    EXPECT_EQ((*meters)[LevelMeters::sitar], 0.0);  // never struck
    EXPECT_EQ((*meters)[LevelMeters::tabla], 0.0);
}

TEST_F(MusicGeneratorTest, AMeterTheSourceStaysBelowFallsBy0_7EveryThreeBlocks)
{
    // One tabla stroke on the first beat, then nothing: once the stroke has died away,
    // each block's value is 0.7 times the value three blocks before.
    for (int v : {never, never, never, never, never, always, 0, always})
        script.push_back(v);
    std::vector<double> tabla;
    for (int b = 0; b < 120; ++b) {
        MusicGenerator::renderBlock(meters);
        tabla.push_back((*meters)[LevelMeters::tabla]);
    }
    ASSERT_GT(tabla[10], 0.0) << "the stroke was heard";
    for (std::size_t b = 100; b < tabla.size(); ++b)
        EXPECT_DOUBLE_EQ(tabla[b], 0.7 * tabla[b - 3]) << "block " << b;
    EXPECT_GT(tabla.back(), 0.0);
}

TEST_F(MusicGeneratorTest, MetersAreNeverNegative)
{
    // Drones, sitar and tabla all sound: every draw is low.
    for (int i = 0; i < 2000; ++i)
        script.push_back(i % 3 == 0 ? always : 3000);
    for (int b = 0; b < 60; ++b) {
        MusicGenerator::renderBlock(meters);
        for (double v : meters->level)
            ASSERT_GE(v, 0.0) << "block " << b;
    }
    EXPECT_GT(MusicGenerator::state().meterRing[0][LevelMeters::sitar], 0.0);
    EXPECT_GT(MusicGenerator::state().meterRing[0][LevelMeters::tabla], 0.0);
}

TEST_F(MusicGeneratorTest, ScaleBeatAndRingSurviveAStopAndStart)
{
    scriptSitarBeat(stepUp);
    renderBeats(1);
    MusicGenerator::renderBlock(meters);
    const MusicGenerator::RunningState before = MusicGenerator::state();
    ASSERT_EQ(before.scaleIndex, 7);

    MusicGenerator::stop();
    MusicGenerator::start(meters);
    const MusicGenerator::RunningState& after = MusicGenerator::state();
    EXPECT_EQ(after.scaleIndex, before.scaleIndex);
    EXPECT_EQ(after.beatCountdown, before.beatCountdown);
    EXPECT_EQ(after.ringIndex, before.ringIndex);
    for (int e = 0; e < 3; ++e)
        for (int k = 0; k < LevelMeters::count; ++k)
            EXPECT_EQ(after.meterRing[e][k], before.meterRing[e][k]);
    // Until a block is heard, readers see entry 0, and so does the picture, nothing of the
    // run before; the next block is written there.
    ASSERT_NE(meters, nullptr);
    expectSameMeters(*meters, after.meterRing[0], 0);
    for (double frame : {0.0, static_cast<double>(MusicGenerator::preRollFrames)})
        expectSameMeters(*MusicGenerator::metersShownAt(frame), after.meterRing[0], 0);
    MusicGenerator::renderBlock(meters);
    EXPECT_EQ(after.ringIndex, (before.ringIndex + 1) % 3);
    expectSameMeters(*meters, after.meterRing[0], 1);
}

TEST_F(MusicGeneratorTest, RenderingAfterStopDoesNothing)
{
    MusicGenerator::stop();
    const LevelMeters* before = meters;
    MusicGenerator::renderBlock(meters);
    EXPECT_EQ(meters, before);
}

}  // namespace

namespace {

// Largest mean over one-second windows, the offset a listener's speaker would carry.
double largestSecondMean(const std::vector<double>& samples, std::size_t from)
{
    double largest = 0.0;
    for (std::size_t start = from; start + 22050 <= samples.size(); start += 22050) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + 22050; ++i)
            sum += samples[i];
        largest = std::max(largest, std::fabs(sum / 22050));
    }
    return largest;
}

}  // namespace

TEST_F(MusicGeneratorTest, TheMixCarriesNoOffset)
{
    // The real random source, seeded so that each run hears the same pieces: the drones'
    // string loops ring at 0 Hz as they like.
    setRandomSource(nullptr);
    for (unsigned seed : {1u, 7u, 2026u}) {
        MusicGenerator::stop();
        MusicGenerator::resetState();
        seedRandom(seed);
        MusicGenerator::start(meters);
        for (int b = 0; b < 20 * 22050 / 1024; ++b)
            MusicGenerator::renderBlock(meters);
        EXPECT_LT(largestSecondMean(capture->left, 0), 0.005) << "seed " << seed;
        EXPECT_LT(largestSecondMean(capture->right, 0), 0.005) << "seed " << seed;
    }
}

// Memory that held NaNs before the music starts (the sitar's excitation gain is left
// unset by STK until its first note): the mix stays finite from the first frame.
TEST_F(MusicGeneratorTest, TheMixStaysFiniteWhateverTheHeapHeld)
{
    setRandomSource(nullptr);
    MusicGenerator::stop();
    // Freed blocks of the sitar's size come back to the next allocation of that size.
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) {
        void* p = ::operator new(sizeof(stk::Sitar));
        std::vector<double> nans(sizeof(stk::Sitar) / sizeof(double), std::nan(""));
        std::memcpy(p, nans.data(), nans.size() * sizeof(double));
        blocks.push_back(p);
    }
    for (void* p : blocks)
        ::operator delete(p);
    MusicGenerator::start(meters);
    for (int b = 0; b < 3; ++b)
        MusicGenerator::renderBlock(meters);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < capture->frames(); ++i)
        bad += !std::isfinite(capture->left[i]) || !std::isfinite(capture->right[i]);
    EXPECT_EQ(bad, 0u);
}
