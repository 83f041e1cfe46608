// RawIn: decoding, normalising, the end of the data, seeking, resampling and its errors,
// on small fixture resources and on the embedded strokes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/RawIn.h"

namespace {

// The frames expected from RAWIN_RAMP. 258 is the bytes 1 and 2, which would come out as 513 if
// read in the other order. The largest magnitude is 32768, on the negative side, so normalising
// divides by 32768 and 32767 ends just short of 1.
const std::vector<double> rampValues = {258, -2, 300, -32768, 32767, 0, 1000, -1000};

class RawInTest : public ::testing::Test {
protected:
    // The sample rate is global to STK and a reader's step depends on it, so it is set before a
    // test opens a reader and put back afterwards, since one test raises it to 44100.
    void SetUp() override { stk::Stk::setSampleRate(22050.0); }
    void TearDown() override { stk::Stk::setSampleRate(22050.0); }
};

TEST_F(RawInTest, DecodesBigEndianSamplesAndFinishesAfterTheLast)
{
    RawIn reader("RAWIN_RAMP");
    // The constructor normalises, so the resource is opened again with false to get the raw 16-bit
    // values.
    reader.open("RAWIN_RAMP", false);
    ASSERT_EQ(reader.fileSize(), rampValues.size());
    EXPECT_DOUBLE_EQ(reader.rate(), 1.0);
    EXPECT_FALSE(reader.interpolating());
    for (std::size_t i = 0; i < rampValues.size(); ++i) {
        // Checked before each tick: the eighth value must still be due here, and the end must show
        // straight after it, not one tick later.
        EXPECT_FALSE(reader.isFinished()) << "before tick " << i + 1;
        EXPECT_EQ(reader.tick(), rampValues[i]) << "tick " << i + 1;
    }
    EXPECT_TRUE(reader.isFinished());
    EXPECT_EQ(reader.tick(), -1000.0);  // the last value is held
    EXPECT_EQ(reader.tick(), -1000.0);

    reader.reset();
    EXPECT_FALSE(reader.isFinished());
    EXPECT_EQ(reader.tick(), 258.0);
}

TEST_F(RawInTest, NormalisesToTheRequestedPeak)
{
    RawIn reader("RAWIN_RAMP");  // normalised to 1.0 on construction
    std::vector<double> unit;
    for (std::size_t i = 0; i < rampValues.size(); ++i)
        unit.push_back(reader.tick());
    for (std::size_t i = 0; i < rampValues.size(); ++i)
        EXPECT_NEAR(unit[i], rampValues[i] / 32768.0, 1e-12);

    reader.normalize(0.4);
    // The first loop left the reader at its end, where it would only repeat the last value.
    reader.reset();
    for (std::size_t i = 0; i < rampValues.size(); ++i)
        EXPECT_NEAR(reader.tick(), 0.4 * unit[i], 1e-12);
}

TEST_F(RawInTest, LeavesSilenceAlone)
{
    // With a peak of zero there is no factor that reaches 0.4; a division by that peak would turn
    // the frames into NaN.
    RawIn reader("RAWIN_ZERO");
    reader.normalize(0.4);
    ASSERT_EQ(reader.fileSize(), 6u);
    for (int i = 0; i < 6; ++i) {
        const double v = reader.tick();
        EXPECT_EQ(v, 0.0);
        EXPECT_FALSE(std::isnan(v));
    }
    EXPECT_TRUE(reader.isFinished());
}

TEST_F(RawInTest, IgnoresAnOddLastByte)
{
    RawIn reader("RAWIN_THREEBYTES");
    // Three bytes hold one whole 16-bit frame. Being the only one it is also the peak, so it comes
    // out at full scale with its sign kept.
    EXPECT_EQ(reader.fileSize(), 1u);
    EXPECT_DOUBLE_EQ(reader.tick(), -1.0);
    EXPECT_TRUE(reader.isFinished());
}

TEST_F(RawInTest, ReportsAOneByteResource)
{
    ::testing::internal::CaptureStderr();
    // The capture has to be ended on both paths, as googletest allows only one stderr capture at a
    // time.
    try {
        RawIn reader("Rawin_OneByte");
        ::testing::internal::GetCapturedStderr();
        FAIL() << "no error raised";
    } catch (stk::StkError& e) {
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(e.getType(), stk::StkError::FILE_ERROR);
        EXPECT_EQ(e.getMessage(), "RawIn: File (Rawin_OneByte) data size is zero!");
        EXPECT_EQ(printed, "\nRawIn: File (Rawin_OneByte) data size is zero!\n\n");
    }
}

TEST_F(RawInTest, AMissingResourceIsSilentAndFinished)
{
    ::testing::internal::CaptureStderr();
    RawIn reader("NO_SUCH_STROKE");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(reader.isFinished());
    // Rewinding normally clears the finished state, but with no data there is nothing to go back
    // to.
    reader.reset();
    EXPECT_TRUE(reader.isFinished());
    EXPECT_EQ(reader.tick(), 0.0);
    EXPECT_EQ(reader.lastOut(), 0.0);
}

TEST_F(RawInTest, ReopeningAMissingResourceDropsTheOldRecording)
{
    RawIn reader("RAWIN_RAMP");
    reader.open("NO_SUCH_STROKE", true);
    // Had the ramp's frames been kept, this rewind would make them playable again and the reader
    // would no longer be finished.
    reader.reset();
    EXPECT_TRUE(reader.isFinished());
    EXPECT_EQ(reader.tick(), 0.0);
}

TEST_F(RawInTest, FindsResourcesWhateverTheLetterCase)
{
    RawIn reader("rawin_Ramp");
    EXPECT_EQ(reader.fileSize(), rampValues.size());
    EXPECT_FALSE(reader.isFinished());
}

TEST_F(RawInTest, AddTimeStaysWithinTheData)
{
    RawIn reader("RAWIN_RAMP");
    // addTime moves relative to the present position: 0 + 2 is the third frame, 300. The tick then
    // leaves the reader at 3, so -5 would give -2 and is held at 0, and +100 is held at 8, one
    // past the last frame, which counts as finished.
    reader.addTime(2.0);
    EXPECT_DOUBLE_EQ(reader.time(), 2.0);
    EXPECT_NEAR(reader.tick(), 300 / 32768.0, 1e-12);
    reader.addTime(-5.0);
    EXPECT_DOUBLE_EQ(reader.time(), 0.0);
    EXPECT_FALSE(reader.isFinished());
    reader.addTime(100.0);
    EXPECT_DOUBLE_EQ(reader.time(), 8.0);
    EXPECT_TRUE(reader.isFinished());
}

TEST_F(RawInTest, AddTimeOfANonFiniteValueIsKeptWithinTheDataToo)
{
    const struct {
        const char* name;
        double frames;
        double time;
        bool finished;
    } cases[] = {
        {"+inf", HUGE_VAL, 8.0, true},
        {"-inf", -HUGE_VAL, 0.0, false},
        {"NaN", std::nan(""), 0.0, false},  // with the values below the start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawIn reader("RAWIN_RAMP");
        // Starting from 2 tells a clamp from a call that is ignored: the time must end at 0 or 8,
        // not stay at 2.
        reader.addTime(2.0);
        reader.addTime(c.frames);
        EXPECT_DOUBLE_EQ(reader.time(), c.time);
        EXPECT_EQ(reader.isFinished(), c.finished);
        // The reader plays on from there and finishes at the end of its data.
        int ticks = 0;
        // The limit of 100 ends the loop should a bad time keep the reader from ever finishing.
        while (!reader.isFinished() && ticks < 100) {
            ASSERT_TRUE(std::isfinite(reader.tick()));
            ++ticks;
        }
        EXPECT_EQ(ticks, c.finished ? 0 : 8);
    }
}

TEST_F(RawInTest, InterpolatesThroughTheGuardFrameAtTwiceTheRate)
{
    // Set before the reader is opened, since the step comes from it: 22050 / 44100 = 0.5 frames a
    // tick.
    stk::Stk::setSampleRate(44100.0);
    RawIn reader("RAWIN_RAMP");
    reader.open("RAWIN_RAMP", false);
    EXPECT_DOUBLE_EQ(reader.rate(), 0.5);
    EXPECT_TRUE(reader.interpolating());
    for (std::size_t i = 0; i < rampValues.size(); ++i) {
        // Odd ticks land on a frame, even ones halfway to the next: 258, then 0.5 * (258 - 2) =
        // 128. After the last frame the guard repeats it, so the sixteenth tick gives -1000 again
        // and does not fade towards zero.
        const double next = i + 1 < rampValues.size() ? rampValues[i + 1] : rampValues[i];
        EXPECT_DOUBLE_EQ(reader.tick(), rampValues[i]) << i;
        EXPECT_DOUBLE_EQ(reader.tick(), 0.5 * (rampValues[i] + next)) << i;
    }
    EXPECT_TRUE(reader.isFinished());
}

TEST_F(RawInTest, FillsVectorsTickByTick)
{
    RawIn reader("RAWIN_RAMP");
    reader.open("RAWIN_RAMP", false);
    double block[3] = {0, 0, 0};
    reader.tick(block, 3);
    EXPECT_EQ(block[0], 258.0);
    EXPECT_EQ(block[2], 300.0);
    // Carries on at the fourth frame, where the block of three stopped. The data is mono, so two
    // frames fill two values, and lastFrame holds the later one.
    reader.tickFrame(block, 2);
    EXPECT_EQ(block[0], -32768.0);
    EXPECT_EQ(block[1], 32767.0);
    EXPECT_EQ(reader.lastFrame()[0], 32767.0);
}

TEST_F(RawInTest, EmbedsEveryStrokeWithItsSize)
{
    const std::pair<const char*, unsigned> strokes[] = {
        {"TABLA_Drdak2", 1219},  {"TABLA_Drdak3", 2353}, {"TABLA_Drdak4", 1891},
        {"TABLA_Drddak1", 2647}, {"TABLA_Drdee1", 4621}, {"TABLA_Drdee2", 4663},
        {"TABLA_Drdoo1", 1009},  {"TABLA_Drdoo2", 1387}, {"TABLA_Drdoo3", 3655},
        {"TABLA_Drjun1", 2269},  {"TABLA_Drjun2", 2395}, {"TABLA_DrDoi1", 9876},
        {"TABLA_DrDoi2", 9876},  {"TABLA_DrTak1", 4896}, {"TABLA_DrTak2", 4896},
    };
    for (const auto& [name, frames] : strokes) {
        RawIn reader(name);
        EXPECT_EQ(reader.fileSize(), frames) << name;
        unsigned ticks = 0;
        double peak = 0.0;
        // Allows one tick more than the expected length, so a reader that runs over fails the
        // count below without looping on.
        while (!reader.isFinished() && ticks <= frames) {
            peak = std::max(peak, std::fabs(reader.tick()));
            ++ticks;
        }
        EXPECT_EQ(ticks, frames) << name;
        EXPECT_NEAR(peak, 1.0, 1e-12) << name;
    }
}

}  // namespace
