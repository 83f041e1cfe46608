/*
 * Checks the inbox that holds media commands, the published player state and the newest note until
 * they are taken. Commands queue in order up to commandBound, and taking them empties the queue; a
 * state is kept and reported as changed only when it differs; a new note replaces the one before.
 */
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
    // Taking the newer note also leaves nothing of the older one behind it.
    EXPECT_EQ(inbox.takeNote(), std::nullopt);
}

TEST(MediaInboxTest, AFloodIsBoundedAndQuitAlwaysGetsThrough)
{
    using C = MediaCommand;
    const std::vector<C> full(MediaInbox::commandBound, C::playPause);
    std::vector<C> fullThenQuit = full;
    // Quit replaces the last entry instead of being appended, so the expected list is still
    // exactly commandBound long.
    fullThenQuit.back() = C::quit;
    std::vector<C> alternating;
    // Starts with play at index 0, as the flood of 1000 below does, so the two agree entry by
    // entry up to the bound.
    for (std::size_t i = 0; i < MediaInbox::commandBound; ++i)
        alternating.push_back(i % 2 ? C::pause : C::play);
    struct Case {
        const char* what;
        std::vector<C> pushed;
        std::vector<C> taken;
    };
    // Only repeats of a command that sets a state are merged. Two PlayPause commands cancel out,
    // so merging them into one would leave the player in the opposite state.
    const Case cases[] = {
        {"a repeat that changes nothing is as one", {C::play, C::play, C::pause, C::pause, C::stop, C::stop},
         {C::play, C::pause, C::stop}},
        {"each PlayPause toggles, so none is merged", {C::playPause, C::playPause, C::playPause},
         {C::playPause, C::playPause, C::playPause}},
        {"only the one before is looked at", {C::play, C::pause, C::play}, {C::play, C::pause, C::play}},
        {"a flood keeps the bound", std::vector<C>(30000, C::playPause), full},
        {"a flood of different commands keeps the bound too",
         [&] {
             std::vector<C> v;
             for (int i = 0; i < 1000; ++i)
                 v.push_back(i % 2 ? C::pause : C::play);
             return v;
         }(),
         alternating},
        {"Quit after a flood takes the last place",
         [&] {
             std::vector<C> v(1000, C::playPause);
             v.push_back(C::quit);
             return v;
         }(),
         fullThenQuit},
        {"Quit twice is one", {C::quit, C::quit}, {C::quit}},
    };
    for (const Case& c : cases) {
        MediaInbox inbox;
        for (C command : c.pushed)
            inbox.pushCommand(command);
        EXPECT_EQ(inbox.takeCommands(), c.taken) << c.what;
        // Play was also pushed in earlier cases, so this shows that taking clears both the bound
        // and the memory of the last command.
        inbox.pushCommand(C::play);
        EXPECT_EQ(inbox.takeCommands(), std::vector<C>{C::play}) << c.what << ": room again once taken";
    }
}

}  // namespace
