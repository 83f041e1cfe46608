// One playback on the sound server's thread: a stream to the default output fed from
// the link's ring, its timing turned into where the listener stands, and a watch for a
// server that stops answering or reading. Without a stream the ring drains on the
// steady clock, so the music goes on silently at its pace; a later stream plays on from
// there. Only the server thread calls it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "soundserver/PlaybackLink.h"

struct pa_context;
struct pa_stream;
struct pa_operation;

class PlaybackStream {
public:
    enum class Health { fine, failed, stalled };

    explicit PlaybackStream(std::shared_ptr<PlaybackLink> link);
    ~PlaybackStream();
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    // Started, not silenced and still wanted: it needs the server.
    bool wantsServer() const;
    // Its output is gone and its stream closed: it can be forgotten.
    bool finished() const;

    // One turn: opens, feeds and watches the stream on a ready context (null when there
    // is none), or drains. `serverPending`: a first connection is still within its
    // deadline, so a playback that has not begun waits rather than drain its pre-roll.
    Health service(std::int64_t now, pa_context* context, bool serverPending, std::string* reason);
    // True once after the stream started to play.
    bool takeStarted();
    // Closes the stream without waiting; what the server held is not heard.
    void dropStream();
    // Moves the stream to the server's default output when it is elsewhere.
    void followDefault(pa_context* context, const std::string& sink);

private:
    void open(pa_context* context, std::int64_t now);
    void pump();
    void timingArrived(bool success);
    void drain(std::int64_t now);

    std::shared_ptr<PlaybackLink> link_;
    pa_stream* stream_ = nullptr;
    pa_operation* timingRequest_ = nullptr;
    bool ready_ = false;
    bool startedSignal_ = false;
    bool begun_ = false;             // has played or drained: never waits again
    std::int64_t openedNs_ = 0;
    std::int64_t timingSentNs_ = 0;
    std::int64_t lastProgressNs_ = 0;
    std::uint64_t offset_ = 0;       // the ring frame at the stream's index 0
    std::uint64_t streamWritten_ = 0;
    double lastRead_ = -1.0;
    bool draining_ = false;
    double drainFrame_ = 0.0;
    std::int64_t drainNs_ = 0;
};
