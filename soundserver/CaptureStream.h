// One capture on the sound server's thread: a record stream on the default output's
// monitor (never a microphone), moved when the default output changes, with small
// fragments so what is drawn trails what is heard by little. Only the server thread
// calls it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "soundserver/CaptureLink.h"

struct pa_context;
struct pa_stream;
struct pa_operation;

class CaptureStream {
public:
    enum class Health { fine, failed, stalled };

    explicit CaptureStream(std::shared_ptr<CaptureLink> link);
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    bool wanted() const { return link_->wanted.load(); }
    bool finished() const { return !link_->wanted.load() && !stream_; }

    // One turn: opens the stream on `monitor` once the context is ready and the monitor
    // known, reopens it when the monitor changes, and watches it.
    Health service(std::int64_t now, pa_context* context, const std::string& monitor,
                   double sinkLatencyUsec, std::string* reason);
    // True once after the stream began to deliver.
    bool takeStarted();
    void dropStream();

private:
    void open(pa_context* context, const std::string& monitor, std::int64_t now);
    void readAvailable();

    std::shared_ptr<CaptureLink> link_;
    pa_stream* stream_ = nullptr;
    pa_operation* timingRequest_ = nullptr;
    std::string monitor_;
    bool ready_ = false;
    bool startedSignal_ = false;
    std::int64_t openedNs_ = 0;
    std::int64_t timingSentNs_ = 0;
    double sinkLatencyUsec_ = 0.0;
    double sourceLatencyUsec_ = 0.0;
};
