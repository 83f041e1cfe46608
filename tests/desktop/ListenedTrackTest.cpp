#include "desktop/ListenedTrack.h"

#include <gtest/gtest.h>

namespace {

const std::string ours = "org.mpris.MediaPlayer2.prismoth";

PlayerReport player(const std::string& name, const std::string& status, const std::string& title)
{
    return {"org.mpris.MediaPlayer2." + name, status, title, {name + " artist"}};
}

TEST(ListenedTrackTest, ChoosesThePlayerThatPlays)
{
    struct Case {
        const char* what;
        std::vector<PlayerReport> reports;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"no players", {}, std::nullopt},
        {"the playing one after a paused one",
         {player("a", "Paused", "Paused song"), player("b", "Playing", "Playing song")}, "Playing song"},
        {"the playing one before a paused one",
         {player("a", "Playing", "Playing song"), player("b", "Paused", "Paused song")}, "Playing song"},
        {"a paused one when none plays", {player("a", "Paused", "Paused song")}, "Paused song"},
        {"a paused one before one that gives no status",
         {player("a", "", "Quiet song"), player("b", "Paused", "Paused song")}, "Paused song"},
        {"one that gives no status, as the last resort", {player("a", "", "Quiet song")}, "Quiet song"},
        {"never a stopped one", {player("a", "Stopped", "Old song")}, std::nullopt},
        {"never one without a title", {player("a", "Playing", "")}, std::nullopt},
        {"never our own, even playing",
         {{ours, "Playing", "Generative music", {"Prismoth"}}, player("b", "Paused", "Paused song")},
         "Paused song"},
        {"the first of two playing", {player("a", "Playing", "First"), player("b", "Playing", "Second")}, "First"},
    };
    for (const Case& c : cases) {
        const std::optional<Track> track = chooseTrack(c.reports, ours);
        EXPECT_EQ(track.has_value(), c.title.has_value()) << c.what;
        if (track && c.title) {
            EXPECT_EQ(track->title, *c.title) << c.what;
        }
    }
}

TEST(ListenedTrackTest, TheNoteNamesTitleAndArtists)
{
    EXPECT_EQ(listeningNote({"Test Title", {"Test Artist"}}), "Listening: Test Title \u2014 Test Artist");
    EXPECT_EQ(listeningNote({"Duet", {"One", "Two"}}), "Listening: Duet \u2014 One, Two");
    EXPECT_EQ(listeningNote({"Alone", {}}), "Listening: Alone");
    EXPECT_EQ(listeningNote({"Blank", {"", "Named"}}), "Listening: Blank \u2014 Named")
        << "an empty artist leaves no dangling separator";
}

TEST(ListenedTrackTest, NotesEachTrackOnceAsItChanges)
{
    TrackWatch watch;
    const Track first{"First", {"A"}};
    const Track second{"Second", {"A"}};
    EXPECT_EQ(watch.look(std::nullopt), std::nullopt) << "nothing said of no track";
    EXPECT_EQ(watch.look(first), "Listening: First \u2014 A");
    EXPECT_EQ(watch.look(first), std::nullopt) << "the same track, looked at again";
    EXPECT_EQ(watch.look(Track{"First", {"B"}}), "Listening: First \u2014 B") << "another artist is another track";
    EXPECT_EQ(watch.look(second), "Listening: Second \u2014 A");
    EXPECT_EQ(watch.look(std::nullopt), std::nullopt);
    EXPECT_EQ(watch.look(second), "Listening: Second \u2014 A") << "back after the player went";
    watch.reset();
    EXPECT_EQ(watch.look(second), "Listening: Second \u2014 A") << "a new listening notes its first track";
}

}  // namespace
