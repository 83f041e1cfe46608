// The one connection of the process to the desktop's sound server (PulseAudio, or
// PipeWire speaking its protocol), on libpulse's threaded mainloop. Every call into
// libpulse happens on that loop's thread, driven by a tick that runs only while
// something waits: quickly while connecting or watching a stream, slowly while the music
// drains silently or the connection lingers, not at all otherwise. It connects when a
// playback or a capture wants sound, gives a server that does not answer 1.5 s, tries
// again every 2 s, follows the default output, feeds the streams, and drains the music
// on the steady clock while there is no stream. A stream that fails is reopened alone;
// the connection is dropped only when it fails, or the server stops answering. Other
// threads only hand it links and flags. One line on stderr says when the sound is lost,
// one when it is back, once per run.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "soundserver/DefaultBelief.h"
#include "soundserver/DefaultCheck.h"

struct CaptureLink;
struct PlaybackLink;
class CaptureStream;
class PlaybackStream;
struct pa_context;
struct pa_threaded_mainloop;
struct pa_io_event;

class SoundServer {
public:
    // The process's connection; its thread starts with the first call.
    static SoundServer& instance();
    // Closes streams and connection and stops the thread, waiting a short bound at most;
    // the next instance() connects afresh.
    static void shutdown();

    // Any thread: plays (or drains) the link's ring until the link is no longer wanted.
    void attach(std::shared_ptr<PlaybackLink> link);
    // Any thread: captures what the default output plays until the link is no longer
    // wanted.
    void attach(std::shared_ptr<CaptureLink> link);

    // How long a server may take to answer, and the pause between tries.
    static constexpr std::int64_t connectDeadlineNs = 1'500'000'000;
    static constexpr std::int64_t retryIntervalNs = 2'000'000'000;

    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

private:
    SoundServer();
    ~SoundServer();
    bool startThread();
    // True when the thread finished within the bound.
    bool stop();

    // The server thread's side.
    void tick();
    // The tick's pace from now: `intervalNs`, 0 for none. Holds pendingMutex_.
    void arm(std::int64_t intervalNs);
    bool streaming() const;  // any playback or capture has a live stream
    std::int64_t wantedInterval() const;
    void connect(std::int64_t now);
    void lose(std::int64_t now, const std::string& reason);
    void dropContext();
    void requestServerInfo();
    void defaultSinkIs(const char* name);
    void sinkDescribed(const char* name, const char* monitor, const char* description);
    void servicePlaybacks(std::int64_t now, pa_context*& ready, bool pending);
    void serviceCaptures(std::int64_t now, pa_context*& ready);
    // A stream stalled: if the server does not answer a question within the bound either,
    // the connection is lost; if it does, the stream alone was at fault.
    void probe(std::int64_t now);
    void finish();

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_io_event* timerEvent_ = nullptr;
    int timerFd_ = -1;

    std::mutex pendingMutex_;
    std::int64_t armedIntervalNs_ = 0;  // guarded by pendingMutex_
    std::vector<std::shared_ptr<PlaybackLink>> pending_;
    std::vector<std::shared_ptr<CaptureLink>> pendingCaptures_;

    std::atomic<bool> quit_{false};
    std::mutex finishedMutex_;
    std::condition_variable finishedWake_;
    bool finished_ = false;

    // Owned by the server thread.
    std::vector<std::unique_ptr<PlaybackStream>> playbacks_;
    std::vector<std::unique_ptr<CaptureStream>> captures_;
    pa_context* context_ = nullptr;
    std::int64_t connectStartNs_ = 0;
    std::int64_t unwantedSinceNs_ = 0;
    std::int64_t nextAttemptNs_ = 0;
    std::int64_t probeSentNs_ = 0;  // 0: no question out
    std::int64_t defaultAskedNs_ = 0;  // when the server was last asked for its default
    bool probeAnswered_ = false;
    bool everPlayed_ = false;
    bool everReady_ = false;         // this connection was ready once
    bool lossSaid_ = false;
    bool listenLossSaid_ = false;
    // The server's default output, as last described; replaced whole.
    struct DefaultOutput {
        std::string sink;
        std::string monitor;
        std::string description;
    };
    DefaultOutput default_;
    // Latency of the server's own that its answers leave out (see requestServerInfo).
    double unreportedLatencyUsec_ = 0.0;
    std::string defaultSinkAsked_;  // named by the server, not yet described
    DefaultBelief belief_;
    DefaultCheck check_;
    std::int64_t outputsChangedNs_ = 0;  // when an output last came or went; 0: never
    std::int64_t freshAskedNs_ = 0;
    bool freshCheckDue(std::int64_t now) const;
    void follow(const std::string& name);  // an empty name: no change
};
