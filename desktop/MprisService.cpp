#include "desktop/MprisService.h"

#include "desktop/PlainText.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* namePrefix = "org.mpris.MediaPlayer2.";
constexpr std::uint64_t usPerMs = 1000;
// Our own calls to the bus daemon.
constexpr std::uint64_t callBoundUs = 500 * usPerMs;
// All the other players together have this long to say what they play, each asked at
// once; one that does not answer is left out of that look.
constexpr std::uint64_t lookBoundUs = 500 * usPerMs;
// How often the other players are asked for their track while we listen.
constexpr std::uint64_t lookEveryUs = 1000 * usPerMs;
// The longest a poll waits, so that stopping is seen without the wake too.
constexpr int waitBoundMs = 1000;
constexpr int flushBoundMs = 200;

MprisService& self(void* userdata)
{
    return *static_cast<MprisService*>(userdata);
}

std::uint64_t nowUs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

// --- The interfaces' handlers ---

int getFlag(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
            sd_bus_error*)
{
    static const char* const yes[] = {"CanQuit", "CanPlay", "CanPause", "CanControl"};
    const bool value = std::any_of(std::begin(yes), std::end(yes),
                                   [property](const char* name) { return std::strcmp(name, property) == 0; });
    return sd_bus_message_append(reply, "b", value ? 1 : 0);
}

int getNoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "as", 0);
}

int getIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", self(userdata).identity().identity.c_str());
}

int getDesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                    sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", self(userdata).identity().desktopEntry.c_str());
}

int getRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*)
{
    return sd_bus_message_append(reply, "d", 1.0);
}

int getStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
              sd_bus_error*)
{
    return sd_bus_message_append(reply, "s", playbackStatus(self(userdata).state()));
}

int getMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                sd_bus_error*)
{
    const MprisService& service = self(userdata);
    const PlayerIdentity& identity = service.identity();
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r >= 0)
        r = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", trackId(service.state()));
    if (r >= 0)
        r = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", trackTitle(service.state()));
    if (r >= 0)
        r = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1, identity.artist.c_str());
    if (r >= 0 && !identity.artUrl.empty())
        r = sd_bus_message_append(reply, "{sv}", "mpris:artUrl", "s", identity.artUrl.c_str());
    if (r >= 0)
        r = sd_bus_message_close_container(reply);
    return r;
}

int replyAfter(sd_bus_message* call, void* userdata, MediaCommand command)
{
    self(userdata).command(command);
    return sd_bus_reply_method_return(call, "");
}

int onPlay(sd_bus_message* m, void* u, sd_bus_error*) { return replyAfter(m, u, MediaCommand::play); }
int onPause(sd_bus_message* m, void* u, sd_bus_error*) { return replyAfter(m, u, MediaCommand::pause); }
int onPlayPause(sd_bus_message* m, void* u, sd_bus_error*) { return replyAfter(m, u, MediaCommand::playPause); }
int onStop(sd_bus_message* m, void* u, sd_bus_error*) { return replyAfter(m, u, MediaCommand::stop); }
int onQuit(sd_bus_message* m, void* u, sd_bus_error*) { return replyAfter(m, u, MediaCommand::quit); }

// What the interfaces ask of every player, done as they allow for a player that cannot:
// Raise with CanRaise false, Next and Previous with CanGoNext and CanGoPrevious false, Seek
// with CanSeek false, OpenUri with no schemes: nothing happens.
int doNothing(sd_bus_message* m, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(m, "");
}

constexpr std::uint64_t unprivileged = SD_BUS_VTABLE_UNPRIVILEGED;
constexpr std::uint64_t constant = SD_BUS_VTABLE_PROPERTY_CONST;
constexpr std::uint64_t changing = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

const sd_bus_vtable rootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", doNothing, unprivileged),
    SD_BUS_METHOD("Quit", "", "", onQuit, unprivileged),
    SD_BUS_PROPERTY("CanQuit", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("CanRaise", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("HasTrackList", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("Identity", "s", getIdentity, 0, constant),
    SD_BUS_PROPERTY("DesktopEntry", "s", getDesktopEntry, 0, constant),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getNoStrings, 0, constant),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getNoStrings, 0, constant),
    SD_BUS_VTABLE_END};

const sd_bus_vtable playerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Play", "", "", onPlay, unprivileged),
    SD_BUS_METHOD("Pause", "", "", onPause, unprivileged),
    SD_BUS_METHOD("PlayPause", "", "", onPlayPause, unprivileged),
    SD_BUS_METHOD("Stop", "", "", onStop, unprivileged),
    SD_BUS_METHOD("Next", "", "", doNothing, unprivileged),
    SD_BUS_METHOD("Previous", "", "", doNothing, unprivileged),
    SD_BUS_METHOD("Seek", "x", "", doNothing, unprivileged),
    SD_BUS_METHOD("SetPosition", "ox", "", doNothing, unprivileged),
    SD_BUS_METHOD("OpenUri", "s", "", doNothing, unprivileged),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getStatus, 0, changing),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getMetadata, 0, changing),
    SD_BUS_PROPERTY("Rate", "d", getRate, 0, constant),
    SD_BUS_PROPERTY("MinimumRate", "d", getRate, 0, constant),
    SD_BUS_PROPERTY("MaximumRate", "d", getRate, 0, constant),
    SD_BUS_PROPERTY("CanGoNext", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("CanPlay", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("CanPause", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("CanSeek", "b", getFlag, 0, constant),
    SD_BUS_PROPERTY("CanControl", "b", getFlag, 0, constant),
    SD_BUS_VTABLE_END};

// --- Reading another player's properties ---

bool variantHolds(sd_bus_message* m, const char* signature)
{
    char type = 0;
    const char* contents = nullptr;
    return sd_bus_message_peek_type(m, &type, &contents) > 0 && type == 'v' && contents &&
           std::strcmp(contents, signature) == 0;
}

void freeStrings(char** strings)
{
    if (!strings)
        return;
    for (char** s = strings; *s; ++s)
        std::free(*s);
    std::free(strings);
}

// Walks an a{sv} dictionary, the message at it: `entry` reads or skips each value (the
// message at its variant) and returns sd-bus's status.
template <typename Entry>
int readDictionary(sd_bus_message* m, Entry entry)
{
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0)
        return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0)
            return r;
        if ((r = entry(key)) < 0 || (r = sd_bus_message_exit_container(m)) < 0)
            return r;
    }
    return r < 0 ? r : sd_bus_message_exit_container(m);
}

// The title and the first artists of a Metadata value, the message at its dictionary; as
// much as a note can show, whatever the player sends.
int readMetadata(sd_bus_message* m, PlayerReport& report)
{
    const auto addArtist = [&](const char* artist) {
        std::string name = plainText(artist, lineNoteChars + 1);
        if (!name.empty() && report.artists.size() <= noteArtists)
            report.artists.push_back(std::move(name));
    };
    return readDictionary(m, [&](const char* key) {
        if (std::strcmp(key, "xesam:title") == 0 && variantHolds(m, "s")) {
            const char* title = nullptr;
            const int r = sd_bus_message_read(m, "v", "s", &title);
            if (r >= 0)
                report.title = plainText(title, lineNoteChars + 1);
            return r;
        }
        if (std::strcmp(key, "xesam:artist") == 0 && variantHolds(m, "as")) {
            int r = sd_bus_message_enter_container(m, 'v', "as");
            if (r >= 0)
                r = sd_bus_message_enter_container(m, 'a', "s");
            const char* artist = nullptr;
            while (r >= 0 && (r = sd_bus_message_read_basic(m, 's', &artist)) > 0)
                addArtist(artist);
            if (r >= 0)
                r = sd_bus_message_exit_container(m);
            if (r >= 0)
                r = sd_bus_message_exit_container(m);
            return r;
        }
        if (std::strcmp(key, "xesam:artist") == 0 && variantHolds(m, "s")) {
            // Not as the interface has it, but some players send one artist so.
            const char* artist = nullptr;
            const int r = sd_bus_message_read(m, "v", "s", &artist);
            if (r >= 0)
                addArtist(artist);
            return r;
        }
        return sd_bus_message_skip(m, "v");
    });
}

// PlaybackStatus and Metadata from a GetAll reply.
int readPlayer(sd_bus_message* m, PlayerReport& report)
{
    return readDictionary(m, [&](const char* key) {
        if (std::strcmp(key, "PlaybackStatus") == 0 && variantHolds(m, "s")) {
            const char* status = nullptr;
            const int r = sd_bus_message_read(m, "v", "s", &status);
            if (r >= 0)
                report.status = status;
            return r;
        }
        if (std::strcmp(key, "Metadata") == 0 && variantHolds(m, "a{sv}")) {
            int r = sd_bus_message_enter_container(m, 'v', "a{sv}");
            if (r >= 0)
                r = readMetadata(m, report);
            if (r >= 0)
                r = sd_bus_message_exit_container(m);
            return r;
        }
        return sd_bus_message_skip(m, "v");
    });
}

}  // namespace

// One look at the other players: the names on the bus asked for, then each player asked
// for its state, all at once; the answers land here in the names' order.
struct MprisService::Look {
    struct Ask {
        Look* look = nullptr;
        PlayerReport report;
        bool answered = false;
    };

    ~Look()
    {
        // Unanswered calls are given up: their answers, if any, are dropped.
        sd_bus_slot_unref(listing);
        for (sd_bus_slot* slot : slots)
            sd_bus_slot_unref(slot);
    }

    MprisService* service = nullptr;
    std::uint64_t until = 0;
    sd_bus_slot* listing = nullptr;
    std::vector<sd_bus_slot*> slots;
    std::deque<Ask> asks;  // a deque: each ask's place stays put for its callback
    int pending = 0;
    bool listed = false;  // the bus named its clients
};

namespace {

int onPlayer(sd_bus_message* reply, void* userdata, sd_bus_error*)
{
    auto& ask = *static_cast<MprisService::Look::Ask*>(userdata);
    --ask.look->pending;
    if (!sd_bus_message_is_method_error(reply, nullptr) && readPlayer(reply, ask.report) >= 0)
        ask.answered = true;
    return 0;
}

}  // namespace

MprisService::MprisService(MediaInbox& inbox, PlayerIdentity identity)
    : inbox_(inbox), identity_(std::move(identity)), state_(inbox.published())
{
}

MprisService::~MprisService()
{
    look_.reset();
    if (!bus_)
        return;
    flush();
    sd_bus_slot_unref(playerSlot_);
    sd_bus_slot_unref(rootSlot_);
    // Closing gives the name back; what was not written by now is dropped.
    sd_bus_close_unref(bus_);
}

bool MprisService::connect()
{
    // No session bus is no error: a bare X session or a test machine has none.
    if (sd_bus_open_user(&bus_) < 0) {
        bus_ = nullptr;
        return false;
    }
    sd_bus_set_method_call_timeout(bus_, callBoundUs);
    int r = sd_bus_add_object_vtable(bus_, &rootSlot_, objectPath, rootInterface, rootVtable, this);
    if (r >= 0)
        r = sd_bus_add_object_vtable(bus_, &playerSlot_, objectPath, playerInterface, playerVtable, this);
    if (r >= 0) {
        ownName_ = namePrefix + identity_.busSuffix;
        r = sd_bus_request_name(bus_, ownName_.c_str(), 0);
        // Another instance has it: ours carries our process id, as the interfaces suggest.
        if (r == -EEXIST) {
            ownName_ += ".instance" + std::to_string(getpid());
            r = sd_bus_request_name(bus_, ownName_.c_str(), 0);
        }
    }
    if (r < 0) {
        // A socket that is there but no bus behind it is as good as none.
        if (r != -ECONNREFUSED && r != -ENOENT && r != -ECONNRESET)
            std::fprintf(stderr, "Prismoth: no media controls on the session bus: %s\n", std::strerror(-r));
        return false;
    }
    return true;
}

void MprisService::serve(const std::atomic<bool>& stopping, int wakeFd)
{
    stopping_ = &stopping;
    std::uint64_t nextLook = 0;
    while (!stopping.load()) {
        if (!process())
            return;
        if (wakeFd >= 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(wakeFd, &count, sizeof count);
        }
        const bool wasListening = state_.listening;
        takeState();
        if (state_.listening && !wasListening)
            nextLook = 0;
        if (!state_.listening && wasListening) {
            // What the players say now is of a listening that has ended.
            look_.reset();
            watch_.reset();
        }
        endLookIfDone();
        if (state_.listening && !look_ && nowUs() >= nextLook) {
            startLook();
            nextLook = nowUs() + lookEveryUs;
        }
        // What the handlers and the signal queued goes out before the wait.
        if (!process())
            return;

        int timeoutMs = waitBoundMs;
        std::uint64_t until = 0;
        if (sd_bus_get_timeout(bus_, &until) >= 0 && until != UINT64_MAX) {
            const std::uint64_t now = nowUs();
            timeoutMs = std::min<std::uint64_t>(waitBoundMs, until > now ? (until - now + 999) / 1000 : 0);
        }
        if (state_.listening) {
            const std::uint64_t now = nowUs();
            const std::uint64_t next = look_ ? look_->until : nextLook;
            timeoutMs = std::min<std::uint64_t>(timeoutMs, next > now ? (next - now + 999) / 1000 : 0);
        }
        const int events = sd_bus_get_events(bus_);
        if (events < 0) {
            std::fprintf(stderr, "Prismoth: the session bus went away; no more media controls\n");
            return;
        }
        pollfd fds[2] = {{sd_bus_get_fd(bus_), static_cast<short>(events), 0}, {wakeFd, POLLIN, 0}};
        poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    }
}

bool MprisService::process()
{
    for (;;) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) {
            std::fprintf(stderr, "Prismoth: the session bus went away; no more media controls\n");
            return false;
        }
        if (r == 0)
            return true;
    }
}

void MprisService::takeState()
{
    const PlayerState now = inbox_.published();
    if (now == state_)
        return;
    state_ = now;
    sd_bus_emit_properties_changed(bus_, objectPath, playerInterface, "PlaybackStatus", "Metadata", nullptr);
}

void MprisService::startLook()
{
    look_ = std::make_unique<Look>();
    look_->service = this;
    look_->until = nowUs() + lookBoundUs;
    const auto onNames = [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
        Look& look = *static_cast<Look*>(userdata);
        --look.pending;
        char** names = nullptr;
        if (sd_bus_message_is_method_error(reply, nullptr) || sd_bus_message_read_strv(reply, &names) < 0)
            return 0;
        look.listed = true;
        look.service->askPlayers(names);
        freeStrings(names);
        return 0;
    };
    if (sd_bus_call_method_async(bus_, &look_->listing, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "ListNames", onNames, look_.get(), "") >= 0)
        ++look_->pending;
}

void MprisService::askPlayers(char** names)
{
    Look& look = *look_;
    const std::uint64_t now = nowUs();
    const std::uint64_t left = look.until > now ? look.until - now : 1;
    for (char** name = names; name && *name; ++name) {
        if (std::strncmp(*name, namePrefix, std::strlen(namePrefix)) != 0 || ownName_ == *name)
            continue;
        Look::Ask& ask = look.asks.emplace_back();
        ask.look = &look;
        ask.report.busName = *name;
        sd_bus_message* call = nullptr;
        sd_bus_slot* slot = nullptr;
        int r = sd_bus_message_new_method_call(bus_, &call, *name, objectPath,
                                               "org.freedesktop.DBus.Properties", "GetAll");
        if (r >= 0)
            r = sd_bus_message_append(call, "s", playerInterface);
        if (r >= 0)
            r = sd_bus_call_async(bus_, &slot, call, onPlayer, &ask, left);
        sd_bus_message_unref(call);
        if (r >= 0) {
            look.slots.push_back(slot);
            ++look.pending;
        }
    }
}

void MprisService::endLookIfDone()
{
    if (!look_ || (look_->pending > 0 && nowUs() < look_->until))
        return;
    std::vector<PlayerReport> reports;
    for (Look::Ask& ask : look_->asks)
        if (ask.answered)
            reports.push_back(std::move(ask.report));
    // No answer from the bus itself says nothing of the players: the last note stands.
    const bool listed = look_->listed;
    look_.reset();
    if (!listed)
        return;
    if (const auto note = watch_.look(chooseTrack(reports, ownName_)))
        inbox_.pushNote(*note);
}

void MprisService::flush()
{
    // Bounded, unlike sd_bus_flush: the last reply (Quit's) goes out unless the bus is stuck.
    const std::uint64_t until = nowUs() + flushBoundMs * usPerMs;
    while (sd_bus_get_events(bus_) & POLLOUT) {
        const std::uint64_t now = nowUs();
        if (now >= until || sd_bus_process(bus_, nullptr) < 0)
            return;
        pollfd fd{sd_bus_get_fd(bus_), POLLOUT, 0};
        poll(&fd, 1, static_cast<int>((until - now) / 1000) + 1);
    }
}
