#include "desktop/MediaControls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

TEST(MediaInboxTest, KeepsCommandsInOrderAndTellsOnlyAChangeOfState)
{
    MediaInbox inbox;
    inbox.pushCommand(MediaCommand::pause);
    inbox.pushCommand(MediaCommand::play);
    inbox.pushCommand(MediaCommand::quit);
    EXPECT_EQ(inbox.takeCommands(),
              (std::vector<MediaCommand>{MediaCommand::pause, MediaCommand::play, MediaCommand::quit}));
    EXPECT_TRUE(inbox.takeCommands().empty()) << "each command is taken once";

    EXPECT_FALSE(inbox.publish({true, false})) << "the state it starts with";
    EXPECT_TRUE(inbox.publish({false, false}));
    EXPECT_FALSE(inbox.publish({false, false}));
    EXPECT_TRUE(inbox.publish({false, true}));
    EXPECT_EQ(inbox.published(), (PlayerState{false, true}));

    inbox.pushNote("Listening: A");
    inbox.pushNote("Listening: B");
    EXPECT_EQ(inbox.takeNote(), "Listening: B") << "only the newest track is worth showing";
    EXPECT_EQ(inbox.takeNote(), std::nullopt);
}

// Restores an environment variable when the test ends.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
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
