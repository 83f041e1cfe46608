// One capture on the sound server's thread: a record stream on the default output's
// monitor (never a microphone), reopened on the new one when the default output changes
// or goes. It asks nothing of the output's latency, so the rest of the desktop's sound
// keeps its own buffers. A stream that fails or stalls is closed and opened again after a
// pause of its own, on the same connection. Only the server thread calls it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "soundserver/CaptureLink.h"
#include "soundserver/StreamTiming.h"

struct pa_context;
struct pa_stream;

class CaptureStream {
public:
    enum class Health { fine, failed, stalled };

    explicit CaptureStream(std::shared_ptr<CaptureLink> link);
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    bool wanted() const { return link_->wanted.load(); }
    bool finished() const { return !link_->wanted.load() && !stream_; }
    bool streaming() const { return stream_ != nullptr; }
    // The monitor listened to now, empty when none.
    const std::string& monitor() const { return monitor_; }

    // One turn: opens the stream on `monitor` once the context is ready and the monitor
    // known, reopens it when the monitor changes, and watches it. A stream that failed or
    // stalled is closed here and reopened after a pause; the health says what happened,
    // `reason` why.
    Health service(std::int64_t now, pa_context* context, const std::string& monitor, std::string* reason);
    // True once after the stream began to deliver.
    bool takeStarted();
    void dropStream();

private:
    void open(pa_context* context, const std::string& monitor, std::int64_t now);
    Health fault(Health health, std::int64_t now);
    void readAvailable();
    void deliver(const float* mono, std::uint64_t frames);

    std::shared_ptr<CaptureLink> link_;
    StreamTiming timing_;
    pa_stream* stream_ = nullptr;
    std::string monitor_;
    bool ready_ = false;
    bool startedSignal_ = false;
    std::int64_t openedNs_ = 0;
    std::int64_t reopenAtNs_ = 0;
    std::int64_t pauseNs_;
};
