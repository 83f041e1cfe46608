// The outputs behind the generator: the silent paced stand-in, and the sound device on
// a real PulseAudio server: playing, no server at all, and a server that goes away.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "sound/RtAudioOutput.h"
#include "sound/SilentPacedOutput.h"
#include "sound/SoundDevice.h"

// RtAudio 5.2's PulseAudio backend does not free its buffers when a stream closes after
// the server has gone; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:RtApiPulse::probeDeviceOpen\nleak:libpulse.so\n";
}

namespace {

void play(AudioOutput& output, int frames)
{
    static double phase = 0.0;
    for (int i = 0; i < frames; ++i) {
        const double v = 0.2 * std::sin(phase);
        phase += 2.0 * M_PI * 220.0 / 22050.0;
        const double frame[2] = {v, v};
        output.tickFrame(frame);
    }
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

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old, had_ = true;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(SilentPacedOutput, TakesABlocksTimeForEachBlock)
{
    SilentPacedOutput output(22050.0, 1024);
    const auto start = std::chrono::steady_clock::now();
    play(output, 3 * 1024 + 1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only a lower bound: sleeping never ends early, however busy the machine.
    EXPECT_GE(seconds, 3 * 1024 / 22050.0 * 0.999);
}

TEST(SoundDevice, PlaysOnTheSoundServer)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr)
        << "PULSE_SERVER is not set: start PulseAudio with a null sink before these tests";
    std::string error;
    auto output = RtAudioOutput::open(22050.0, &error);
    ASSERT_NE(output, nullptr) << error;
    ::testing::internal::CaptureStderr();
    play(*output, 22050 + 20 * 1024);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(output->silent());
    EXPECT_EQ(output->underruns(), 0u);
}

TEST(SoundDevice, WithoutAServerRunsSilentlyAfterOneLine)
{
    ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/prismoth/native");
    ScopedEnv autospawn("PULSE_AUTOSPAWN", "no");
    ::testing::internal::CaptureStderr();
    auto output = openSoundDevice();
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(output, nullptr);
    EXPECT_NE(said.find("no audio output could be opened"), std::string::npos) << said;
    EXPECT_EQ(lines(said), 1) << said;
    const auto start = std::chrono::steady_clock::now();
    play(*output, 2 * 1024 + 1);
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
              2 * 1024 / 22050.0 * 0.999);
}

// A PulseAudio server of this test's own, so it can be killed under a playing stream.
class PrivateServer {
public:
    PrivateServer()
    {
        char pattern[] = "/tmp/prismoth-pulse-XXXXXX";
        dir_ = mkdtemp(pattern);
        const std::string command =
            "HOME=" + dir_ + " PULSE_RUNTIME_PATH=" + dir_ +
            " pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes"
            " -L module-null-sink -L module-native-protocol-unix >/dev/null 2>&1";
        started_ = std::system(command.c_str()) == 0;
    }
    ~PrivateServer()
    {
        kill();
        std::system(("rm -rf " + dir_).c_str());
    }
    bool started() const { return started_; }
    std::string address() const { return "unix:" + dir_ + "/native"; }
    void kill()
    {
        std::ifstream pidFile(dir_ + "/pid");
        long pid = 0;
        if (pidFile >> pid && pid > 0) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            std::remove((dir_ + "/pid").c_str());
        }
    }

private:
    std::string dir_;
    bool started_ = false;
};

TEST(SoundDevice, SurvivesTheServerGoingAway)
{
    PrivateServer pulse;
    ASSERT_TRUE(pulse.started()) << "could not start pulseaudio (is it installed?)";
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    std::string error;
    auto output = RtAudioOutput::open(22050.0, &error);
    ASSERT_NE(output, nullptr) << error;
    play(*output, 22050 + 10 * 1024);
    ASSERT_FALSE(output->silent());

    ::testing::internal::CaptureStderr();
    pulse.kill();
    // Two seconds of blocks: the hand-over must not hang, and the failure shows.
    play(*output, 43 * 1024);
    EXPECT_TRUE(output->silent());
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    play(*output, 22 * 1024);
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("the audio output failed"), std::string::npos) << said;
    EXPECT_LE(lines(said), 2) << said;
    // A thread spinning on the dead connection would burn a whole core.
    EXPECT_LT(cpu, 0.5 * wall) << "cpu " << cpu << " s in " << wall << " s";
}

}  // namespace
