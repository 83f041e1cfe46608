/*
 * Checks the way from players' reports to the note shown to the person: chooseTrack picks one
 * track out of the reports, listeningNote words it within a bound, and TrackWatch gives that
 * wording only when the track differs from the last one looked at. The tables cover which player
 * wins and what is left of hostile or huge titles and artists.
 */
#include "desktop/ListenedTrack.h"

#include <gtest/gtest.h>

#include <utility>

#include "desktop/PlainText.h"

namespace {

const std::string ours = "org.mpris.MediaPlayer2.prismoth";

// The artist is derived from the name, so player("a", ...) reports the single artist "a artist".
// An empty status or title stands for a player that leaves it out.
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
    // The order of reports matters only between players of equal rank. Playing beats Paused, which
    // beats an empty status, and both orders of playing and paused are listed so that picking
    // simply the first or the last report fails.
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
        // Both are tested before either is dereferenced, since the check above records a mismatch
        // but does not end the test.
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

// Whatever a player sends, the note is short plain text that starts with what it is.
TEST(ListenedTrackTest, TheNoteIsBoundedWhateverThePlayerSends)
{
    // 1 << 20 is 1,048,576 characters, far over either bound, so the title must be cut and not
    // merely passed on.
    const std::string megabyte(1 << 20, 'T');
    std::vector<std::string> crowd;
    for (int i = 0; i < 100000; ++i)
        crowd.push_back("Artist " + std::to_string(i));
    struct Case {
        const char* what;
        Track track;
        std::string begins;  // what the note starts with
        std::string ends;    // and what it ends with
    };
    // Each beginning and ending has to hold under both bounds, so the expected texts are short
    // enough to fit in the smaller one. The endings show that a cut title still leaves room for
    // the artists after it.
    const Case cases[] = {
        {"a title of a megabyte leaves room for the artist", {megabyte, {"A"}}, "Listening: TTTT", "T\u2026 \u2014 A"},
        {"100,000 artists: the first few, then the mark", {"Crowd", crowd},
         "Listening: Crowd \u2014 Artist 0, Artist 1, Artist 2, \u2026", "Artist 2, \u2026"},
        {"both at once", {megabyte, crowd}, "Listening: TTTT", "T\u2026 \u2014 Artist 0, Artist 1, Artist 2, \u2026"},
        {"a title that would drive the terminal", {"\x1b]0;pwned\x07\x1b[2J\x1b[31mRed\nTwo\xc2\x9b", {"\x1b[5mA"}},
         "Listening: Red Two \u2014 A", "Two \u2014 A"},
        {"an artist of a megabyte", {"T", {megabyte}}, "Listening: T \u2014 TTTT", "T\u2026"},
        {"three artists of a megabyte fill the screen's note", {"T", {megabyte, megabyte, megabyte}},
         "Listening: T \u2014 TTTT", "T\u2026"},
        {"artists that are all blank or controls", {"T", std::vector<std::string>(1000, "\x1b[0m")},
         "Listening: T", "Listening: T"},
    };
    // The bounds promised: 300 characters on stderr, 120 on screen.
    const std::pair<std::size_t, std::size_t> bounds[] = {{lineNoteChars, 300}, {screenNoteChars, 120}};
    for (const Case& c : cases)
        for (const auto& [bound, promised] : bounds) {
            const std::string note = listeningNote(c.track, bound);
            // The bound is in characters, not bytes: the dash and the ellipsis take three bytes
            // each in UTF-8 but count as one.
            EXPECT_LE(charCount(note), promised) << c.what;
            EXPECT_EQ(note.compare(0, c.begins.size(), c.begins), 0) << c.what << ": " << note.substr(0, 80);
            // The size is compared first because the subtraction is unsigned: a note shorter than
            // the ending would wrap round to a huge position, and compare would throw.
            EXPECT_TRUE(note.size() >= c.ends.size() &&
                        note.compare(note.size() - c.ends.size(), c.ends.size(), c.ends) == 0)
                << c.what << ": " << note;
            // The bytes are read as unsigned because those of a UTF-8 dash or ellipsis are above
            // 0x7F and would be negative in a signed char, failing the test against 0x20.
            for (unsigned char ch : note)
                EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << c.what << ": a control character is left";
        }
    EXPECT_EQ(listeningNote({"Duo", {"A", "B", "C"}}), "Listening: Duo \u2014 A, B, C") << "three are named whole";
    EXPECT_EQ(listeningNote({"Quartet", {"A", "B", "C", "D"}}), "Listening: Quartet \u2014 A, B, C, \u2026");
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
    // Looking at no track says nothing but makes the watch forget the last one, which is why the
    // same track is noted again below.
    EXPECT_EQ(watch.look(std::nullopt), std::nullopt);
    EXPECT_EQ(watch.look(second), "Listening: Second \u2014 A") << "back after the player went";
    // Without the reset the next look would give nothing, since the same track was the last one
    // seen.
    watch.reset();
    EXPECT_EQ(watch.look(second), "Listening: Second \u2014 A") << "a new listening notes its first track";
}

}  // namespace
