#include "desktop/MediaInbox.h"

#include <gtest/gtest.h>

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

}  // namespace
