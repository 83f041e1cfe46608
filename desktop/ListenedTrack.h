// The track the desktop plays while we listen, as the other media players report it:
// which player to believe, the note that names the track, and when that note is due.
// Pure; the bus side (MprisService) gathers the reports.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// One other player's word: its bus name, its PlaybackStatus and its track.
struct PlayerReport {
    std::string busName;
    std::string status;
    std::string title;
    std::vector<std::string> artists;
};

struct Track {
    std::string title;
    std::vector<std::string> artists;

    bool operator==(const Track& other) const
    {
        return title == other.title && artists == other.artists;
    }
    bool operator!=(const Track& other) const { return !(*this == other); }
};

// The track of a player that is playing, else of a paused one, else of one that gives no
// status, the first in the list among equals; none when no player names a track. Stopped
// players and the report under ownName (ours) are left out.
std::optional<Track> chooseTrack(const std::vector<PlayerReport>& reports,
                                 const std::string& ownName);

// How much of a note is shown, in characters: the line on stderr, the note on screen; and
// the artists it names at most. Whatever a player sends, a note costs the same to show.
constexpr std::size_t lineNoteChars = 300;
constexpr std::size_t screenNoteChars = 120;
constexpr std::size_t noteArtists = 3;
// The most characters of the title, and of each artist, in a note.
constexpr std::size_t notePartChars = 60;

// "Listening: Title — Artist, Artist"; the artists' part goes when there are none, and
// ends in ", …" after the first noteArtists. Plain text (desktop/PlainText.h) of at most
// maxChars characters, of which the title and each artist take notePartChars at most.
std::string listeningNote(const Track& track, std::size_t maxChars = lineNoteChars);

// Says when the listened track changes: each look at the players gives a note only for a
// track other than the last one noted. A look that finds none forgets the last, so the
// same track coming back is noted again.
class TrackWatch {
public:
    std::optional<std::string> look(const std::optional<Track>& track);
    // Listening ended: the next listening notes its first track afresh.
    void reset() { last_.reset(); }

private:
    std::optional<Track> last_;
};
