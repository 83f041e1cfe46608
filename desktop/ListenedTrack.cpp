#include "desktop/ListenedTrack.h"

#include "desktop/PlainText.h"

namespace {

// Those that say nothing of themselves rank last, behind a paused player.
int rank(const std::string& status)
{
    if (status == "Playing")
        return 0;
    if (status == "Paused")
        return 1;
    return 2;
}

}  // namespace

std::optional<Track> chooseTrack(const std::vector<PlayerReport>& reports,
                                 const std::string& ownName)
{
    const PlayerReport* best = nullptr;
    for (const PlayerReport& report : reports) {
        // A stopped player plays nothing that could be heard.
        if (report.busName == ownName || report.title.empty() || report.status == "Stopped")
            continue;
        if (!best || rank(report.status) < rank(best->status))
            best = &report;
    }
    if (!best)
        return std::nullopt;
    return Track{best->title, best->artists};
}

std::string listeningNote(const Track& track, std::size_t maxChars)
{
    // Each part is cut before they are joined, so that no part costs more than the note,
    // and a long title leaves room to name the artists, on screen too.
    std::string note = "Listening: " + plainText(track.title, notePartChars);
    const char* separator = " \u2014 ";
    std::size_t named = 0;
    for (const std::string& artist : track.artists) {
        std::string name = plainText(artist, notePartChars);
        if (name.empty())
            continue;
        if (named == noteArtists) {
            note += ", \u2026";
            break;
        }
        note += separator + name;
        separator = ", ";
        ++named;
    }
    return plainText(note, maxChars);
}

std::optional<std::string> TrackWatch::look(const std::optional<Track>& track)
{
    if (track == last_)
        return std::nullopt;
    last_ = track;
    if (!track)
        return std::nullopt;
    return listeningNote(*track);
}
