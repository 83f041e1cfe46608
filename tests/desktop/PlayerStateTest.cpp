/*
 * Checks what a desktop is told for each mix of sound and listening: the playback status, the
 * title and the track id.
 */
#include "desktop/PlayerState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlayerStateTest, PlaysOnlyWhileOurMusicIsHeard)
{
    struct Case {
        bool soundOn, listening;
        const char* status;
        bool titleSaysListening;
    };
    // Listening outranks sound: with both on, the status is still Paused.
    const Case cases[] = {
        {true, false, "Playing", false},
        {false, false, "Paused", false},
        {true, true, "Paused", true},
        {false, true, "Paused", true},
    };
    for (const Case& c : cases) {
        const PlayerState state{c.soundOn, c.listening};
        EXPECT_STREQ(playbackStatus(state), c.status) << c.soundOn << c.listening;
        EXPECT_EQ(std::string(trackTitle(state)).find("listening") != std::string::npos, c.titleSaysListening);
    }
    // A desktop shows a new track when listening starts or ends.
    EXPECT_STRNE(trackId({true, false}), trackId({true, true}));
    // Turning the sound off must not look like a change of track.
    EXPECT_STREQ(trackId({true, false}), trackId({false, false}));
}

}  // namespace
