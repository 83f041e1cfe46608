#include "desktop/ListenedTrack.h"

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

std::string listeningNote(const Track& track)
{
    std::string note = "Listening: " + track.title;
    const char* separator = " \u2014 ";
    for (const std::string& artist : track.artists) {
        if (artist.empty())
            continue;
        note += separator + artist;
        separator = ", ";
    }
    return note;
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
