// One playback on the sound server's thread: a stream to the default output fed from
// the link's ring, its timing turned into where the listener stands, and a watch for a
// server that stops answering or reading. Without a stream the ring drains on the
// steady clock, so the music goes on silently at its pace; a later stream plays on from
// there. A stream that fails or stalls is closed and opened again after a pause of its
// own, on the same connection. Only the server thread calls it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "soundserver/PlaybackLink.h"
#include "soundserver/StreamTiming.h"

struct pa_context;
struct pa_stream;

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
    // A stream is open or opening: its timing is watched.
    bool streaming() const { return stream_ != nullptr; }

    // One turn: opens, feeds and watches the stream on a ready context (null when there
    // is none), or drains. `serverPending`: a first connection is still within its
    // deadline, so a playback that has not begun waits rather than drain its pre-roll.
    // A stream that failed or stalled is closed here and reopened after a pause; the
    // health says what happened, `reason` why.
    Health service(std::int64_t now, pa_context* context, bool serverPending, std::string* reason);
    // True once after the stream started to play.
    bool takeStarted();
    // Closes the stream without waiting; what the server held is not heard. A new one
    // may open at once.
    void dropStream();
    // Latency the server has but does not report, for the heard position.
    void setUnreportedLatency(double usec) { timing_.setUnreportedLatency(usec); }
    // Moves the stream to the server's default output when it is elsewhere.
    void followDefault(pa_context* context, const std::string& sink);

private:
    void open(pa_context* context, std::int64_t now);
    Health fault(Health health, std::int64_t now);
    void pump();
    void drain(std::int64_t now);

    std::shared_ptr<PlaybackLink> link_;
    StreamTiming timing_;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
    bool startedSignal_ = false;
    bool begun_ = false;             // has played or drained: never waits again
    std::int64_t openedNs_ = 0;
    std::int64_t reopenAtNs_ = 0;    // a faulty stream is not reopened before this
    std::int64_t pauseNs_ = 0;       // the pause after the next fault
    std::uint64_t offset_ = 0;       // the ring frame at the stream's index 0
    std::uint64_t streamWritten_ = 0;
    bool draining_ = false;
    double drainFrame_ = 0.0;
    std::int64_t drainNs_ = 0;
};
