// The one connection of the process to the desktop's sound server (PulseAudio, or
// PipeWire speaking its protocol), on libpulse's threaded mainloop. Every call into
// libpulse happens on that loop's thread, driven by a 10 ms tick: it connects when a
// playback wants sound, gives a server that does not answer 1.5 s, tries again every
// 2 s, follows the default output, feeds the streams, and drains the music on the
// steady clock while there is no stream. Other threads only hand it links and flags.
// One line on stderr says when the sound is lost, one when it is back, once per run.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
    void connect(std::int64_t now);
    void lose(std::int64_t now, const std::string& reason);
    void dropContext();
    void requestServerInfo();
    void defaultSinkIs(const char* name);
    void sinkDescribed(const char* name, const char* monitor, const char* description, double latencyUsec);
    void serviceCaptures(std::int64_t now, pa_context* ready);
    void finish();

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_io_event* timerEvent_ = nullptr;
    int timerFd_ = -1;

    std::mutex pendingMutex_;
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
    bool everPlayed_ = false;
    bool lossSaid_ = false;
    std::string defaultSink_;
    std::string defaultMonitor_;
    std::string listenedTo_;  // the default output's description
    double sinkLatencyUsec_ = 0.0;
    bool listenLossSaid_ = false;
};
