// The music keeps its own time: the generator paced by an output whose device plays on
// a simulated clock, through frames that take 20 ms, 70 ms, a few hundred ms and a
// stall of seconds. The output never runs dry once the first frame has waited for the
// pre-roll, never holds more than its lead, the meters move with every block, and the
// readers see the block that is heard when the frame is shown.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "sound/MusicGenerator.h"
#include "soundserver/OutputLead.h"
#include "soundserver/PacedOutput.h"
#include "soundserver/SharedClock.h"

namespace {

constexpr double rate = 22050.0;
constexpr int block = MusicGenerator::blockFrames;

constexpr double preRoll = rate;

// The meters of the block that ended last, as the generator's ring holds them.
LevelMeters lastCompletedBlock()
{
    const MusicGenerator::RunningState& state = MusicGenerator::state();
    return state.meterRing[(state.ringIndex + 2) % 3];
}

// A device that plays at the sample rate on a clock the test moves; waiting moves it.
// What it plays is heard `latency` frames later, and it keeps every block's meters.
class SimulatedDevice : public PacedOutput {
public:
    SimulatedDevice() : PacedOutput(outputLeadPacer(rate, block), outputMaxWaitSeconds) {}
    void tickFrame(const double*) override
    {
        if (written > preRoll && static_cast<long>(written - preRoll) % block == 0)
            blocks.push_back(lastCompletedBlock());
        ++written;
    }
    double queuedFrames() override { return written - played; }
    void sleepFor(double seconds) override { advance(seconds); }
    // Steady times are taken relative to now: a frame asks for the moment it is shown.
    double heardFrame(std::int64_t steadyNs) override
    {
        const double ahead = std::max(0.0, (steadyNs - steadyNowNs()) * 1e-9);
        return std::min(played + ahead * rate, written) - latency;
    }

    // Time passes: the device plays what it holds, and silence once it runs dry.
    void advance(double seconds)
    {
        const double wanted = played + seconds * rate;
        dryFrames += std::max(0.0, wanted - written);
        played = std::min(wanted, written);
        now += seconds;
    }

    double written = 0.0;
    double played = 0.0;
    double dryFrames = 0.0;
    double now = 0.0;
    double latency = 0.0;
    std::vector<LevelMeters> blocks;  // the meters of blocks 0, 1, ... once complete
};

SimulatedDevice* device = nullptr;

class CatchUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        MusicGenerator::resetState();
        MusicGenerator::setOutputFactory([]() -> std::unique_ptr<AudioOutput> {
            auto output = std::make_unique<SimulatedDevice>();
            device = output.get();
            return output;
        });
        MusicGenerator::start(meters);
    }
    void TearDown() override
    {
        MusicGenerator::stop();
        MusicGenerator::setOutputFactory(nullptr);
        device = nullptr;
    }

    // One drawn frame: the music's share, then the drawing, which takes `seconds`.
    int frame(double seconds)
    {
        const int blocks = MusicGenerator::renderDueBlocks(meters, seconds);
        totalBlocks += blocks;
        maxQueued = std::max(maxQueued, device->queuedFrames());
        device->advance(seconds);
        return blocks;
    }

    // The frames that come while the pre-roll drains to the lead render nothing; returns
    // how many there were.
    int drainPreRoll()
    {
        int frames = 1;
        while (frame(0.02) == 0)
            ++frames;
        return frames;
    }

    const LevelMeters* meters = nullptr;
    long totalBlocks = 0;
    double maxQueued = 0.0;
};

TEST_F(CatchUp, FramesOfAnyLengthUnderTheStallLimitNeverLeaveTheOutputDry)
{
    const double target = outputLeadBlocks * block;
    // The first frames wait, each within the bound, for the pre-roll to drain to the
    // lead: about half a second. Nothing is dry meanwhile.
    const double start0 = device->now;
    const int waiting = drainPreRoll();
    EXPECT_GE(waiting, 2);
    EXPECT_NEAR(device->now - start0, (rate - target + block) / rate, 0.15);
    EXPECT_EQ(device->dryFrames, 0.0);
    maxQueued = 0.0;

    const double lengths[] = {0.02, 0.07, 0.02, 0.02, 0.07, 0.07, 0.07, 0.02, 0.3, 0.02};
    const double start = device->now;
    const long blocksBefore = totalBlocks;
    for (int i = 0; i < 400; ++i)
        frame(lengths[i % 10]);
    const double seconds = device->now - start;

    EXPECT_EQ(device->dryFrames, 0.0);
    EXPECT_LE(maxQueued, target);
    // The music kept its own time: one block per 46.4 ms of the clock, however the frames fell.
    EXPECT_NEAR((totalBlocks - blocksBefore) * block / rate, seconds, 2 * outputLeadBlocks * block / rate);
}

TEST_F(CatchUp, FastFramesRenderOneBlockEachAtTheBlockRate)
{
    drainPreRoll();
    const double start = device->now;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(frame(0.005), 1) << "frame " << i;
    EXPECT_NEAR((device->now - start) / 100, block / rate, 0.002);
    EXPECT_EQ(device->dryFrames, 0.0);
}

TEST_F(CatchUp, SlowFramesRenderExtraBlocksAndTheMetersFollowEveryBlock)
{
    drainPreRoll();
    std::vector<int> counts;
    for (int i = 0; i < 60; ++i)
        counts.push_back(frame(0.12));
    EXPECT_GE(*std::max_element(counts.begin(), counts.end()), 2);
    EXPECT_EQ(device->dryFrames, 0.0);

    // Every block moved the meters on: the ring follows the block count, and the music
    // has filled the meters.
    const MusicGenerator::RunningState& state = MusicGenerator::state();
    EXPECT_EQ(state.ringIndex, totalBlocks % 3);
    EXPECT_GT(state.meterRing[0][LevelMeters::rootDrone], 0.0);
    EXPECT_GT(state.lastBeat.beats, 0);
}


// Meters as a reader sees them while a block is heard: at least the block before's, and
// no more than the block's own peaks have raised them.
bool heldBetween(const LevelMeters& shown, const LevelMeters& before, const LevelMeters& heard)
{
    for (int k = 0; k < LevelMeters::count; ++k)
        if (shown[k] < before[k] || shown[k] > std::max(before[k], heard[k]))
            return false;
    return true;
}

TEST_F(CatchUp, ReadersSeeTheBlockHeardWhenTheFrameIsShown)
{
    // A server whose sink holds 70 ms, and frames of every length up to a slow one.
    device->latency = 0.07 * rate;
    drainPreRoll();
    const double lengths[] = {0.005, 0.02, 0.045, 0.07, 0.02, 0.12, 0.01, 0.03};
    int checked = 0, exact = 0;
    for (int i = 0; i < 300; ++i) {
        frame(lengths[i % 8]);
        const double heard = device->played - device->latency;
        const long heardBlock = static_cast<long>(std::floor((heard - preRoll) / block));
        if (heardBlock < 2 || heardBlock + 1 >= static_cast<long>(device->blocks.size()))
            continue;
        ASSERT_NE(meters, nullptr);
        ++checked;
        // The device's pace often lands right on a block's first frame; a frame's worth of
        // clock either way is the same moment.
        const long justBefore = static_cast<long>(std::floor((heard - 2.0 - preRoll) / block));
        const auto heldIn = [&](long b) { return heldBetween(*meters, device->blocks[b - 1], device->blocks[b]); };
        exact += heldIn(heardBlock) || heldIn(justBefore);
        EXPECT_TRUE(heldIn(heardBlock) || heldIn(heardBlock - 1) || heldIn(heardBlock + 1))
            << "frame " << i << ": heard block " << heardBlock << " of " << device->blocks.size();
    }
    EXPECT_GT(checked, 250);
    EXPECT_GT(exact, checked * 9 / 10);
}

TEST_F(CatchUp, AfterAStallOfSecondsTheMusicGoesOnWithoutABurst)
{
    drainPreRoll();
    for (int i = 0; i < 50; ++i)
        frame(0.03);
    ASSERT_EQ(device->dryFrames, 0.0);
    const double writtenBefore = device->written;

    // A frame that takes 3 s: the device runs dry meanwhile, it cannot be helped.
    frame(3.0);
    EXPECT_GT(device->dryFrames, 0.0);
    const double dryAfterStall = device->dryFrames;

    // The next frame refills at most its cap, and the three lost seconds are not made up.
    const int refill = frame(0.03);
    EXPECT_GE(refill, 2);
    EXPECT_LE(refill, MusicGenerator::maxBlocksPerFrame);
    for (int i = 0; i < 100; ++i)
        frame(0.03);
    EXPECT_EQ(device->dryFrames, dryAfterStall);
    // Made up, the stall would add 3 s of music; refilled, at most the lead comes on top.
    const double paced = 101 * block / rate;
    const double lead = outputLeadBlocks * block / rate;
    EXPECT_LT((device->written - writtenBefore) / rate, paced + 2 * lead);
    EXPECT_GT((device->written - writtenBefore) / rate, paced);
}

}  // namespace
