// Which output listening and the music follow, when our connection to a server can go on
// naming an old default (as PipeWire's 0.3.65 does when an output returns and is made the
// default as it appears) and fresh connections are asked besides.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "soundserver/DefaultBelief.h"

namespace {

// told is the word of our own lasting connection, fresh that of a newly made one, and
// outputsChanged says that an output came or went.
enum class Word { told, fresh, outputsChanged };

struct Step {
    Word word;
    const char* name;     // the output named; unused for outputsChanged
    const char* follows;  // what is followed from now on, "" for no change
};

struct Case {
    const char* what;
    std::vector<Step> steps;
};

// In the third case the first "headset" is only noted, and our repeated "null" does not wipe that
// note, so the second "headset" is followed and ours is stale. From then on "null" from ours gives
// "". In the second case a fresh "null" comes between, which clears the note.
const std::vector<Case> cases = {
    {"our connection's word is followed, again each time it is given",
     {{Word::told, "null", "null"}, {Word::told, "null", "null"}, {Word::told, "headset", "headset"}}},
    {"a fresh connection a moment behind ours, once, changes nothing",
     {{Word::told, "null", "null"},
      {Word::fresh, "headset", ""},
      {Word::fresh, "null", ""},
      {Word::told, "null", "null"}}},
    {"fresh connections naming another output twice running find ours stale",
     {{Word::told, "null", "null"},
      {Word::fresh, "headset", ""},
      {Word::told, "null", "null"},
      {Word::fresh, "headset", "headset"},
      {Word::told, "null", ""},
      {Word::told, "null", ""},
      {Word::fresh, "headset", ""}}},
    {"a stale connection that names a new output is believed again",
     {{Word::told, "null", "null"},
      {Word::fresh, "headset", ""},
      {Word::fresh, "headset", "headset"},
      {Word::told, "speakers", "speakers"},
      {Word::told, "speakers", "speakers"}}},
    {"a fresh connection agreeing with ours ends its staleness",
     {{Word::told, "null", "null"},
      {Word::fresh, "headset", ""},
      {Word::fresh, "headset", "headset"},
      {Word::fresh, "null", "null"},
      {Word::told, "null", "null"}}},
    {"an output going while ours is stale returns to our word at once",
     {{Word::told, "null", "null"},
      {Word::fresh, "headset", ""},
      {Word::fresh, "headset", "headset"},
      {Word::outputsChanged, "", "null"},
      {Word::told, "null", "null"}}},
    {"an output coming or going forgets a single disagreement",
     {{Word::told, "null", "null"},
      {Word::fresh, "headset", ""},
      {Word::outputsChanged, "", ""},
      {Word::fresh, "headset", ""},
      {Word::fresh, "headset", "headset"}}},
    {"a fresh word for the output followed already asks for nothing",
     {{Word::told, "null", "null"},
      {Word::fresh, "headset", ""},
      {Word::fresh, "headset", "headset"},
      {Word::fresh, "headset", ""}}},
};

TEST(DefaultBelief, FollowsOurConnectionUntilFreshOnesFindItStale)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DefaultBelief belief;
        // The test plays the caller's part here: DefaultBelief is handed the followed output with
        // each call that needs it.
        std::string followed;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            std::string follows;
            switch (step.word) {
            // told takes no followed output, as a believed word is returned even when it repeats.
            // The other two compare with it, so as not to ask for what is followed already.
            case Word::told: follows = belief.told(step.name); break;
            case Word::fresh: follows = belief.fresh(step.name, followed); break;
            case Word::outputsChanged: follows = belief.outputsChanged(followed); break;
            }
            EXPECT_EQ(follows, step.follows) << "step " << i;
            // An empty answer means no change, so it must not overwrite the name: when an output
            // goes while ours is stale, followed must still be "headset" for the step to return
            // "null".
            if (!follows.empty())
                followed = follows;
        }
    }
}

TEST(DefaultBelief, ResetForgetsAStaleConnection)
{
    DefaultBelief belief;
    belief.told("null");
    // Two disagreements running make our connection stale; the assertion makes sure that reset has
    // something to forget.
    belief.fresh("headset", "null");
    belief.fresh("headset", "null");
    ASSERT_TRUE(belief.toldIsStale());
    belief.reset();
    EXPECT_FALSE(belief.toldIsStale());
    // Without the reset this would give "", being the same name the stale connection gave before.
    EXPECT_EQ(belief.told("null"), "null");
}

}  // namespace
