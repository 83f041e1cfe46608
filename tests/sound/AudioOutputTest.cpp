// The outputs behind the generator: the silent paced stand-in, and the sound device on
// a real PulseAudio server: playing, no server at all, a server that goes away, one that
// freezes, and one that comes (back) later.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "soundserver/OutputLead.h"
#include "tests/support/PrivateSoundServer.h"
#include "soundserver/SharedClock.h"
#include "soundserver/ServerOutput.h"
#include "soundserver/SoundServer.h"
#include "soundserver/SilentPacedOutput.h"
#include "soundserver/SoundDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Frames handed to outputs by play(), all tests together.
std::uint64_t handedOver = 0;

void play(AudioOutput& output, int frames)
{
    handedOver += static_cast<std::uint64_t>(frames);
    static double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double v = 0.2 * std::sin(phase);
        phase += 2.0 * M_PI * 220.0 / 22050.0;
        const double frame[2] = {v, v};
        output.tickFrame(frame);
    }
}

// The frame loop's share of the music for `seconds`: as many blocks as the output asks
// for. Returns the longest single wait for the pace.
double playPaced(AudioOutput& output, double seconds, const std::function<bool()>& until = {})
{
    double longest = 0.0;
    const Clock::time_point start = Clock::now();
    while (secondsSince(start) < seconds && !(until && until())) {
        const Clock::time_point asked = Clock::now();
        const int blocks = output.blocksDue(8);
        longest = std::max(longest, secondsSince(asked));
        play(output, blocks * 1024);
    }
    return longest;
}

// What the program has said so far while stderr is captured, without ending the capture:
// the capture's file, read afresh through the descriptor it took over.
std::string capturedSoFar()
{
    std::ifstream in("/proc/self/fd/2");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int lines(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

TEST(SilentPacedOutput, HoldsThePreRollThenReleasesABlockPerBlockTime)
{
    SilentPacedOutput output(22050.0, 1024);
    play(output, 22050);
    const Clock::time_point start = Clock::now();
    // Nothing is due until the pre-roll has drained to the lead; meanwhile each call
    // waits no longer than its bound.
    int first = 0, calls = 0;
    while ((first = output.blocksDue(8)) == 0)
        ++calls;
    const double waitedForPreRoll = secondsSince(start);
    EXPECT_GE(calls, 4);
    EXPECT_EQ(first, 1);
    play(output, 1024);
    for (int i = 0; i < 3; ++i)
        play(output, output.blocksDue(8) * 1024);
    // Only lower bounds: sleeping never ends early, however busy the machine. The next
    // three blocks fall due a block apart from when the first fell due, not from when its
    // wait woke, which a busy machine makes late.
    const double lead = outputLeadBlocks * 1024 / 22050.0;
    const double firstDue = 1.0 - lead + 1024 / 22050.0;
    EXPECT_GE(waitedForPreRoll, firstDue - 0.002);
    EXPECT_GE(secondsSince(start), firstDue + 3 * 1024 / 22050.0 - 0.002);
}

TEST(SilentPacedOutput, AfterAPauseRefillsWithoutMakingUpTheLostTime)
{
    SilentPacedOutput output(22050.0, 1024);
    play(output, 22050);
    playPaced(output, 0.2);
    usleep(800 * 1000);
    // The queue ran dry during the pause: the cap's worth comes at once, not 0.8 s.
    EXPECT_EQ(output.blocksDue(8), 8);
}

// Every check starts with a fresh connection of its own and ends it.
class SoundDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundServer::shutdown();
        ASSERT_TRUE(pulse.start()) << "could not start pulseaudio (is it installed?)";
    }
    void TearDown() override { SoundServer::shutdown(); }

    // Plays until the server has begun to read the music: heard time moves on.
    bool playUntilFlowing(ServerOutput& output, double seconds)
    {
        double firstHeard = -1.0;
        playPaced(output, seconds, [&] {
            if (!output.playing())
                return false;
            const double heard = output.heardFrame(steadyNowNs());
            if (firstHeard < 0.0)
                firstHeard = heard;
            return heard > firstHeard + 2048;
        });
        return output.playing() && firstHeard >= 0.0 && output.heardFrame(steadyNowNs()) > firstHeard;
    }

    PrivateServer pulse;
    ScopedEnv autospawn{"PULSE_AUTOSPAWN", "no"};
};

// How many sound-server clients and playback streams the server has, through pactl.
int serverCount(const PrivateServer& pulse, const char* what)
{
    const std::string command = "PULSE_SERVER=" + pulse.address() + " pactl list short " + what + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    int count = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;)
        count += c == '\n';
    pclose(pipe);
    return count;
}

TEST_F(SoundDevice, PlaysOnTheServerWithoutUnderrunsAndKnowsWhatIsHeard)
{
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    ::testing::internal::CaptureStderr();
    ServerOutput output;
    handedOver = 0;
    play(output, 22050);
    ASSERT_TRUE(playUntilFlowing(output, 5.0));
    playPaced(output, 2.0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(output.playing());
    EXPECT_EQ(output.underruns(), 0u);
    EXPECT_EQ(output.overflows(), 0u);

    // Heard time runs at the sample rate, behind the music handed over by about the
    // lead plus what the server holds.
    const std::int64_t now = steadyNowNs();
    const double heard = output.heardFrame(now);
    const double lead = outputLeadBlocks * 1024.0;
    const double behind = static_cast<double>(handedOver) - heard;
    EXPECT_GT(behind, 0.5 * lead);
    EXPECT_LT(behind, lead + 0.5 * 22050);
    EXPECT_NEAR(output.heardFrame(now + 100'000'000) - heard, 0.1 * 22050, 0.02 * 22050);
}

TEST(SoundDeviceWithoutServer, RunsSilentlyAfterOneLinePerRunAndKeepsThePace)
{
    SoundServer::shutdown();
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/prismoth/native");
    ScopedEnv autospawn("PULSE_AUTOSPAWN", "no");
    ::testing::internal::CaptureStderr();
    long blocks = 0;
    double seconds = 0.0;
    // Two outputs in turn, as a switch between full screen and a window makes them.
    for (int window = 0; window < 2; ++window) {
        auto output = openSoundDevice(false);
        ASSERT_NE(output, nullptr);
        play(*output, 22050);
        // The pre-roll drains to the lead first; then the pace is one block per block time.
        playPaced(*output, 1.0);
        EXPECT_TRUE(static_cast<ServerOutput&>(*output).silent());
        const Clock::time_point start = Clock::now();
        while (secondsSince(start) < 1.5) {
            const int due = output->blocksDue(8);
            blocks += due;
            play(*output, due * 1024);
        }
        seconds += secondsSince(start);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("no audio output could be opened"), std::string::npos) << said;
    EXPECT_EQ(lines(said), 1) << said;
    const double nominal = seconds * 22050.0 / 1024.0;
    EXPECT_GT(blocks, 0.8 * nominal) << blocks << " blocks in " << seconds << " s";
    EXPECT_LT(blocks, 1.2 * nominal + 2) << blocks << " blocks in " << seconds << " s";
    SoundServer::shutdown();
}

TEST_F(SoundDevice, SurvivesTheServerGoingAwayAndPlaysAgainThroughANewOne)
{
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    ServerOutput output;
    play(output, 22050);
    ASSERT_TRUE(playUntilFlowing(output, 5.0));

    ::testing::internal::CaptureStderr();
    pulse.kill();
    const double longestWait = playPaced(output, 1.5);
    EXPECT_TRUE(output.silent());
    EXPECT_LE(longestWait, 0.2);
    const double cpuBefore = cpuSeconds();
    const Clock::time_point wallBefore = Clock::now();
    playPaced(output, 1.0);
    const double cpu = cpuSeconds() - cpuBefore;
    // A thread spinning on the dead connection would burn a whole core.
    EXPECT_LT(cpu, 0.5 * secondsSince(wallBefore)) << "cpu " << cpu << " s";

    // A new server on the same socket: the music goes on through it within 5 s.
    ASSERT_TRUE(pulse.start());
    const Clock::time_point restarted = Clock::now();
    playPaced(output, 6.0, [&] { return output.playing(); });
    const double back = secondsSince(restarted);
    playPaced(output, 0.5);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(output.playing());
    EXPECT_LT(back, 5.0);
    EXPECT_NE(said.find("the audio output failed"), std::string::npos) << said;
    EXPECT_NE(said.find("the audio output is back"), std::string::npos) << said;
    EXPECT_EQ(lines(said), 2) << said;
}

TEST_F(SoundDevice, AFrozenServerHoldsNeitherTheFramesNorTheTeardown)
{
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    ::testing::internal::CaptureStderr();
    auto output = std::make_unique<ServerOutput>();
    play(*output, 22050);
    ASSERT_TRUE(playUntilFlowing(*output, 5.0));

    pulse.signal(SIGSTOP);
    // The frames never wait longer than the bound, and the stuck stream is given up
    // once the server has not answered for a second.
    const double longestWait = playPaced(*output, 3.0, [&] { return output->silent(); });
    EXPECT_LE(longestWait, 0.2);
    playPaced(*output, 0.5);
    EXPECT_TRUE(output->silent());
    // Nothing waits on the frozen server: not the output, not the connection.
    const Clock::time_point teardown = Clock::now();
    output.reset();
    SoundServer::shutdown();
    EXPECT_LT(secondsSince(teardown), 0.6);
    pulse.signal(SIGCONT);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the audio output failed"), std::string::npos) << said;
}

TEST_F(SoundDevice, SoundOffNeverConnectsAndSoundOnPlays)
{
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    ::testing::internal::CaptureStderr();
    ServerOutput output(22050.0, true);
    play(output, 22050);
    playPaced(output, 1.5);
    EXPECT_TRUE(output.silent());
    // pactl itself is the one client.
    EXPECT_EQ(serverCount(pulse, "clients"), 1);
    EXPECT_EQ(serverCount(pulse, "sink-inputs"), 0);

    output.setSilenced(false);
    playPaced(output, 5.0, [&] { return output.playing(); });
    EXPECT_TRUE(output.playing());
    EXPECT_EQ(serverCount(pulse, "sink-inputs"), 1);

    output.setSilenced(true);
    playPaced(output, 2.0, [&] { return serverCount(pulse, "sink-inputs") == 0; });
    EXPECT_EQ(serverCount(pulse, "sink-inputs"), 0);
    EXPECT_TRUE(output.silent());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(SoundDeviceLateServer, PlaysOnceAServerStarts)
{
    SoundServer::shutdown();
    PrivateServer pulse;
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    ScopedEnv autospawn("PULSE_AUTOSPAWN", "no");
    ::testing::internal::CaptureStderr();
    ServerOutput output;
    play(output, 22050);
    playPaced(output, 1.0);
    EXPECT_TRUE(output.silent());
    ASSERT_TRUE(pulse.start());
    const Clock::time_point started = Clock::now();
    playPaced(output, 6.0, [&] { return output.playing(); });
    EXPECT_LT(secondsSince(started), 5.0);
    // The line comes from the server's thread, a moment after the sound flows.
    playPaced(output, 2.0, [] { return capturedSoFar().find("the audio output is back") != std::string::npos; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(output.playing());
    EXPECT_NE(said.find("no audio output could be opened"), std::string::npos) << said;
    EXPECT_NE(said.find("the audio output is back"), std::string::npos) << said;
    SoundServer::shutdown();
}

}  // namespace
