/*
 * Checks that the media controls stay silent and quick when no session bus can be reached. The bus
 * address is pointed at a path with no socket, then the controls go through start, publish,
 * takeCommands and stop.
 */
#include "desktop/MediaControls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(MediaControlsTest, WithoutASessionBusSaysNothingAndStopsAtOnce)
{
    const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/prismoth-test-bus");
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner scope puts the destructor inside the measured time and the captured output
        // too.
        MediaControls controls;
        controls.start(PlayerIdentity{}, {true, false});
        controls.publish({false, false});
        EXPECT_TRUE(controls.takeCommands().empty());
        controls.stop();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
