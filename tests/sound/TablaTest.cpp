// Tabla: voice allocation, restart, take-over, voices ending, filter settings and its
// amplitude messages. Fixture strokes of 10 to 50 frames make the slots easy to follow.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "sound/Tabla.h"

namespace {

// Strokes 0..4 last 10, 20, 30, 40 and 50 frames; stroke 5 has no resource.
const Tabla::StrokeNames fixtureNames = {
    "TABLA_FIX0", "TABLA_FIX1", "TABLA_FIX2", "TABLA_FIX3", "TABLA_FIX4",
    "TABLA_NONE", "TABLA_FIX0", "TABLA_FIX1", "TABLA_FIX2", "TABLA_FIX3",
    "TABLA_FIX4", "TABLA_FIX0", "TABLA_FIX1", "TABLA_FIX2", "TABLA_FIX3",
};

// Each test gets its own tabla, built before SetUp runs. Its readers are made later, at the first
// strike of each stroke, and so open at the rate set here.
class TablaTest : public ::testing::Test {
protected:
    void SetUp() override { stk::Stk::setSampleRate(22050.0); }
    Tabla tabla{fixtureNames};
};

TEST_F(TablaTest, IsSilentUntilStruck)
{
    EXPECT_EQ(tabla.tick(), 0.0);
    EXPECT_EQ(tabla.voiceCount(), 0);
    // Strokes are loaded when first struck, not on construction.
    for (int s = 0; s < Tabla::strokeCount; ++s)
        EXPECT_EQ(tabla.cached(s), nullptr);
}

TEST_F(TablaTest, FoldsTheInstrumentIntoAStrokeNumber)
{
    // The fraction is dropped, so 3.7 is stroke 3 and not 4, and numbers past the fifteen strokes
    // wrap round: 18 - 15 = 3.
    for (double instrument : {3.0, 3.7, 18.0}) {
        Tabla fresh(fixtureNames);
        fresh.noteOn(instrument, 0.5);
        EXPECT_EQ(fresh.voiceCount(), 1) << instrument;
        EXPECT_EQ(fresh.stroke(0), 3) << instrument;
        EXPECT_NE(fresh.cached(3), nullptr) << instrument;
    }
}

TEST_F(TablaTest, FilterFollowsTheStrike)
{
    struct Case {
        double amplitude, pole, b;
        const char* message;
    };
    // The figures follow pole = 0.999 - 0.6 * amplitude and b = amplitude * (1 - pole): at 0.5 the
    // pole is 0.699 and b is 0.5 * 0.301 = 0.1505. An amplitude of 1.5 is reported and then played
    // as 1.0.
    const Case cases[] = {
        {0.0, 0.999, 0.0, ""},
        {0.2, 0.879, 0.0242, ""},
        {0.5, 0.699, 0.1505, ""},
        {1.0, 0.399, 0.601, ""},
        {1.5, 0.399, 0.601, "Tabla: noteOn amplitude parameter is greater than 1.0!\n"},
    };
    for (const Case& c : cases) {
        // A new instrument for each case, so that the filter starts from zero and the first tick
        // is b * 0.4 alone. At 0.5 that is 0.0602, and the second tick is 0.0602 + 0.699 * 0.0602,
        // about 0.1023.
        Tabla fresh(fixtureNames);
        ::testing::internal::CaptureStderr();
        fresh.noteOn(2.0, c.amplitude);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.amplitude;
        // The stroke is a constant 0.4 after normalising: y = b*0.4 + pole*y.
        const double first = fresh.tick();
        const double second = fresh.tick();
        EXPECT_NEAR(first, c.b * 0.4, 1e-4) << c.amplitude;
        EXPECT_NEAR(second, c.b * 0.4 + c.pole * first, 1e-4) << c.amplitude;
    }
}

TEST_F(TablaTest, IgnoresANegativeOrMissingAmplitude)
{
    // NaN is reported as below zero too. The strike is turned away before it takes a voice or
    // caches a reader.
    for (double amplitude : {-0.1, std::nan("")}) {
        ::testing::internal::CaptureStderr();
        tabla.noteOn(5.0, amplitude);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "Tabla: noteOn amplitude parameter is less than 0.0!\n");
        EXPECT_EQ(tabla.voiceCount(), 0);
        EXPECT_EQ(tabla.cached(5), nullptr);
    }
}

TEST_F(TablaTest, RestartsASoundingStrokeInPlace)
{
    tabla.noteOn(3.0, 0.5);
    const RawIn* reader = tabla.cached(3);
    // With 25 of the 40 frames played, a voice that was not rewound would end after 15 more ticks.
    for (int i = 0; i < 25; ++i)
        tabla.tick();
    tabla.noteOn(3.0, 0.5);
    EXPECT_EQ(tabla.voiceCount(), 1);
    EXPECT_EQ(tabla.cached(3), reader);  // not read again
    EXPECT_EQ(tabla.reader(0), reader);
    EXPECT_DOUBLE_EQ(reader->time(), 0.0);
    // The whole 40 frames play again from the restart.
    for (int i = 0; i < 40; ++i)
        tabla.tick();
    // The voice still counts after its last frame; the tick after that finds the reader finished
    // and frees it.
    EXPECT_EQ(tabla.voiceCount(), 1);
    tabla.tick();
    EXPECT_EQ(tabla.voiceCount(), 0);
}

TEST_F(TablaTest, AFifthStrokeTakesOverTheOldest)
{
    for (int s = 0; s < 4; ++s)
        tabla.noteOn(s, 0.5);
    // One tick moves the readers and leaves a value in the filters, so the cleared and rewound
    // checks below have something to find.
    tabla.tick();
    const stk::OnePole* oldestFilter = tabla.filter(0);
    const RawIn* oldestReader = tabla.reader(0);
    tabla.noteOn(4.0, 0.5);
    EXPECT_EQ(tabla.voiceCount(), 4);
    // Slots run from oldest to newest: strokes 1 to 3 move down one and stroke 4 takes the last
    // slot, reusing the filter of the voice it displaced.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(tabla.stroke(v), v + 1);
    EXPECT_EQ(tabla.filter(3), oldestFilter);
    EXPECT_EQ(const_cast<stk::OnePole*>(oldestFilter)->lastOut(), 0.0);  // cleared
    EXPECT_DOUBLE_EQ(oldestReader->time(), 0.0);                         // rewound

    // Restarting in place does not renew a voice's age: stroke 1 keeps slot 0 and is therefore the
    // one displaced by the next strike.
    tabla.noteOn(1.0, 0.5);  // stroke 1 now stands in slot 0
    EXPECT_EQ(tabla.voiceCount(), 4);
    EXPECT_EQ(tabla.stroke(0), 1);

    tabla.noteOn(0.0, 0.5);  // comes back on its cached reader, from the start
    EXPECT_EQ(tabla.reader(3), oldestReader);
    EXPECT_EQ(tabla.stroke(3), 0);
}

TEST_F(TablaTest, AVoiceEndingInTheMiddleClosesTheGap)
{
    tabla.noteOn(2.0, 0.5);  // 30 frames
    tabla.noteOn(0.0, 0.5);  // 10 frames
    tabla.noteOn(4.0, 0.5);  // 50 frames
    const stk::OnePole* middle = tabla.filter(1);
    const stk::OnePole* last = tabla.filter(2);
    for (int i = 0; i < 10; ++i)
        tabla.tick();
    EXPECT_EQ(tabla.voiceCount(), 3);
    EXPECT_NE(const_cast<stk::OnePole*>(middle)->lastOut(), 0.0);
    // The eleventh tick frees the 10-frame stroke. Stroke 4 moves from slot 2 to slot 1 together
    // with its filter, so its sound goes on unbroken, while the freed filter is cleared and parked
    // behind the active voices.
    tabla.tick();
    EXPECT_EQ(tabla.voiceCount(), 2);
    EXPECT_EQ(tabla.stroke(0), 2);
    EXPECT_EQ(tabla.stroke(1), 4);
    EXPECT_EQ(tabla.stroke(2), -1);
    EXPECT_EQ(tabla.filter(1), last);
    EXPECT_EQ(tabla.filter(2), middle);
    EXPECT_EQ(tabla.reader(2), nullptr);
    EXPECT_EQ(const_cast<stk::OnePole*>(middle)->lastOut(), 0.0);
}

TEST_F(TablaTest, AMissingStrokeIsFreedOnTheNextTick)
{
    // The strike takes a voice even without a resource, but its reader is finished from the start.
    tabla.noteOn(5.0, 0.5);
    EXPECT_EQ(tabla.voiceCount(), 1);
    EXPECT_EQ(tabla.tick(), 0.0);
    EXPECT_EQ(tabla.voiceCount(), 0);
}

TEST_F(TablaTest, KeepsItsOwnCopyOfTheStrokeNames)
{
    std::string names[Tabla::strokeCount];
    Tabla::StrokeNames table{};
    for (int k = 0; k < Tabla::strokeCount; ++k) {
        names[k] = fixtureNames[k];
        table[k] = names[k].c_str();
    }
    Tabla copied(table);
    // Whatever the caller does with its table and strings afterwards does not reach it.
    for (int k = 0; k < Tabla::strokeCount; ++k) {
        // Overwriting the strings as well as the pointers catches a copy that took only the
        // pointers. The 40 frames checked below show that TABLA_FIX3 was still found by name.
        names[k].assign(40, 'x');
        table[k] = nullptr;
    }
    copied.noteOn(3.0, 0.5);
    ASSERT_NE(copied.cached(3), nullptr);
    EXPECT_EQ(copied.cached(3)->fileSize(), 40u);
}

TEST_F(TablaTest, NoteOffSetsTheActiveVoicesGain)
{
    tabla.noteOn(4.0, 1.0);
    tabla.noteOff(0.5);
    // 0.5 becomes a gain of 0.005, a hundredth of the amplitude given.
    EXPECT_DOUBLE_EQ(tabla.filter(0)->getGain(), 0.005);
}

TEST(TablaStrokes, AStrokeIsHeardForItsLengthThenFreed)
{
    // This test does not use the fixture, so it sets the rate itself; the default Tabla plays the
    // embedded strokes.
    stk::Stk::setSampleRate(22050.0);
    Tabla tabla;
    tabla.noteOn(6.0, 0.5);  // "TABLA_Drdoo1", 1009 frames
    double peak = 0.0;
    for (int i = 0; i < 1009; ++i) {
        peak = std::max(peak, std::fabs(tabla.tick()));
        ASSERT_EQ(tabla.voiceCount(), 1) << "tick " << i + 1;
    }
    EXPECT_GT(peak, 0.0);
    EXPECT_EQ(tabla.tick(), 0.0);
    EXPECT_EQ(tabla.voiceCount(), 0);
}

}  // namespace
