// Drone: construction, tuning, parameter corrections and its silence until struck.
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "sound/Drone.h"

namespace {

// Checks a plucked-string drone at 22050 Hz in isolation, reading back its loop length, delay and
// gain and the samples it ticks out. The fixture sets STK's global sample rate before each test
// body builds its drones, and the expected delays hold only at that rate. The tests go from the
// untouched state, through tuning and rejected parameters, to the sound of a struck note, where
// whole runs or mean energies are compared.
class DroneTest : public ::testing::Test {
protected:
    void SetUp() override { stk::Stk::setSampleRate(22050.0); }
};

TEST_F(DroneTest, IsBuiltSilentWithItsStartingValues)
{
    Drone drone(50.0);
    // 22050 / 50 is 441 frames for one period, and the length is one more than that.
    EXPECT_EQ(drone.length(), 442);
    EXPECT_DOUBLE_EQ(drone.delay(), 221.0);
    EXPECT_DOUBLE_EQ(drone.loopGain(), 0.999);
    // 5000 ticks go round the 442-frame loop more than eleven times, so anything left in it would
    // come out.
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(drone.tick(), 0.0) << "tick " << i;
}

TEST_F(DroneTest, TunesTheLoopAndItsGain)
{
    struct Case {
        double frequency, delay, loopGain;
    };
    // The expected delay is the period less half a frame, and the gain 0.997 + 0.000002 *
    // frequency: 55 Hz gives 400.909 - 0.5 = 400.409 and 0.99711. At 40 Hz the delay would be
    // 550.75, beyond the length of 442; at 2000 Hz the gain would be 1.001.
    const Case cases[] = {
        {55.0, 400.409, 0.99711},  {82.407, 267.075, 0.997165}, {110.0, 199.955, 0.99722},
        {220.0, 99.727, 0.99744},
        {40.0, 442.0, 0.99708},     // below the lowest frequency: delay capped at length
        {2000.0, 10.525, 0.99999},  // the gain would reach 1.0: held just below
    };
    Drone drone(50.0);
    for (const Case& c : cases) {
        drone.setFrequency(c.frequency);
        EXPECT_NEAR(drone.delay(), c.delay, 1e-3) << c.frequency;
        EXPECT_NEAR(drone.loopGain(), c.loopGain, 1e-6) << c.frequency;
    }
}

TEST_F(DroneTest, CorrectsBadParametersWithOneMessage)
{
    struct Case {
        const char* name;
        void (*call)(Drone&);
        const char* message;  // empty: accepted silently
        double loopGain;
        double delay;         // < 0: not checked
    };
    // A rejected frequency leaves the values of 220 Hz. An accepted noteOff leaves a gain of 1 -
    // amplitude, so 0.3 gives 0.7; too large counts as 1.0, while negative or NaN gives 0.99999,
    // not the 1.0 of an accepted zero.
    const Case cases[] = {
        {"setFrequency(0)", [](Drone& d) { d.setFrequency(0.0); },
         "Drone: setFrequency parameter is less than or equal to zero!\n", 0.99744, 99.727},
        {"setFrequency(-10)", [](Drone& d) { d.setFrequency(-10.0); },
         "Drone: setFrequency parameter is less than or equal to zero!\n", 0.99744, 99.727},
        {"setFrequency(NaN)", [](Drone& d) { d.setFrequency(std::nan("")); },
         "Drone: setFrequency parameter is less than or equal to zero!\n", 0.99744, 99.727},
        {"noteOff(1.5)", [](Drone& d) { d.noteOff(1.5); },
         "Drone: noteOff amplitude greater than 1.0!\n", 0.0, -1},
        {"noteOff(-0.2)", [](Drone& d) { d.noteOff(-0.2); },
         "Drone: noteOff amplitude less than or zero!\n", 0.99999, -1},
        {"noteOff(0.3)", [](Drone& d) { d.noteOff(0.3); }, "", 0.7, -1},
        {"noteOff(0.0)", [](Drone& d) { d.noteOff(0.0); }, "", 1.0, -1},
        {"noteOff(NaN)", [](Drone& d) { d.noteOff(std::nan("")); },
         "Drone: noteOff amplitude less than or zero!\n", 0.99999, -1},
        {"noteOff(+inf)", [](Drone& d) { d.noteOff(HUGE_VAL); },
         "Drone: noteOff amplitude greater than 1.0!\n", 0.0, -1},
        {"noteOff(-inf)", [](Drone& d) { d.noteOff(-HUGE_VAL); },
         "Drone: noteOff amplitude less than or zero!\n", 0.99999, -1},
    };
    for (const Case& c : cases) {
        // A new drone for each case keeps one correction from showing up in the next.
        Drone drone(50.0);
        ::testing::internal::CaptureStderr();
        c.call(drone);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message) << c.name;
        EXPECT_NEAR(drone.loopGain(), c.loopGain, 1e-9) << c.name;
        if (c.delay >= 0) {
            EXPECT_NEAR(drone.delay(), c.delay, 5e-4) << c.name;
        }
        // Struck without retuning, the loop rings with the corrected values.
        drone.pluck(1.0);
        for (int i = 0; i < 3000; ++i)
            ASSERT_TRUE(std::isfinite(drone.tick())) << c.name << ", tick " << i;
    }
}

std::vector<double> strike(double amplitude)
{
    Drone drone(50.0);
    // Seeding right before the strike gives both runs the same noise, so their samples can be
    // compared exactly.
    std::srand(1234);  // the noise draws from the shared generator
    drone.noteOn(55.0, amplitude);
    std::vector<double> out;
    for (int i = 0; i < 3000; ++i)
        out.push_back(drone.tick());
    return out;
}

TEST_F(DroneTest, NoteOnSoundsAndIgnoresItsAmplitude)
{
    const std::vector<double> soft = strike(0.0);
    const std::vector<double> hard = strike(1.0);
    EXPECT_EQ(soft, hard);
    double peak = 0.0;
    for (double v : soft)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.0);
}

TEST_F(DroneTest, ExcitationSwellsThenDiesAway)
{
    Drone drone(50.0);
    drone.noteOn(55.0, 0.0);
    // Mean square over the next ticks. Each call moves the drone on, so the order of the calls is
    // the timeline, and those whose result is dropped only skip time.
    auto energy = [&](int ticks) {
        double sum = 0.0;
        for (int i = 0; i < ticks; ++i) {
            const double v = drone.tick();
            sum += v * v;
        }
        return sum / ticks;
    };
    const double early = energy(2205);           // first 0.1 s of the attack
    // 2205 + 39690 + 2205 ticks make 44100, so the next window ends 2 s after the strike.
    energy(44100 - 2205 - 2205);
    const double peakTime = energy(2205);        // ends at the top of the attack
    energy(11025 + 22050);                       // the fall, then 1 s of free ringing
    const double late = energy(2205);
    EXPECT_GT(peakTime, 10.0 * early);
    EXPECT_LT(late, peakTime);
}

}  // namespace
