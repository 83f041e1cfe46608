#include "soundserver/SoundServer.h"

#include <malloc.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <iostream>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/subscribe.h>
#include <pulse/thread-mainloop.h>

#include "common/StderrLines.h"
#include "soundserver/CaptureStream.h"
#include "soundserver/ClientContext.h"
#include "soundserver/PlaybackStream.h"
#include "soundserver/SharedClock.h"

namespace {

constexpr std::int64_t ms = 1'000'000;
// While connecting or watching a stream: its timing questions go at 20 ms.
constexpr std::int64_t quickTickNs = 10 * ms;
// While the music drains silently or the connection lingers: the drain's clock runs on
// between turns, so a few turns a second keep the ring from filling.
constexpr std::int64_t slowTickNs = 250 * ms;
// While sound flows, how often the server's default output is asked for again.
constexpr std::int64_t defaultRecheckNs = 1000 * ms;
// How long after an output comes or goes a fresh connection is asked each second, and
// how often while ours is found naming an old default.
constexpr std::int64_t outputSettleNs = 5000 * ms;
constexpr std::int64_t staleRecheckNs = 5000 * ms;
// The connection outlives a playback by this much, so a new window's music finds it.
constexpr std::int64_t lingerNs = 5000 * ms;
// How long a server may take to answer the question a stalled stream raises.
constexpr std::int64_t probeLimitNs = 1000 * ms;

SoundServer* theServer = nullptr;

void sayNoOutput(const std::string& reason)
{
    sayOnStderr("Prismoth: no audio output could be opened (" + reason + "); running silently.");
}

void sayLost(const std::string& reason)
{
    sayOnStderr("Prismoth: the audio output failed (" + reason + "); the music goes on silently.");
}

void sayBack()
{
    sayOnStderr("Prismoth: the audio output is back; the music plays on.");
}

void sayListenLost(const std::string& reason)
{
    sayOnStderr("Prismoth: nothing to listen to (" + reason + "); the buttons rest until the sound server answers.");
}

void sayListening(const std::string& what)
{
    sayOnStderr("Prismoth: listening to " + what + ".");
}

}  // namespace

SoundServer& SoundServer::instance()
{
    // Made on the first call, from the drawing thread; lives until shutdown().
    if (!theServer) {
        theServer = new SoundServer();
        theServer->startThread();
    }
    return *theServer;
}

void SoundServer::shutdown()
{
    if (!theServer)
        return;
    // A loop that did not finish in time is left to itself, with what it holds.
    if (theServer->stop())
        delete theServer;
    theServer = nullptr;
}

SoundServer::SoundServer() = default;

SoundServer::~SoundServer()
{
    if (mainloop_)
        pa_threaded_mainloop_free(mainloop_);
    if (timerFd_ >= 0)
        close(timerFd_);
}

bool SoundServer::startThread()
{
    mainloop_ = pa_threaded_mainloop_new();
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (!mainloop_ || timerFd_ < 0) {
        // Without a loop nothing plays or drains; the pacing's bounded wait keeps the
        // picture going regardless.
        std::cerr << "Prismoth: the sound thread could not be started; running silently." << std::endl;
        return false;
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    // Made before the thread runs, so no lock is needed.
    timerEvent_ = api->io_new(
        api, timerFd_, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
            std::uint64_t expirations = 0;
            if (read(fd, &expirations, sizeof expirations) < 0) {
            }
            static_cast<SoundServer*>(self)->tick();
        },
        this);
    pa_threaded_mainloop_set_name(mainloop_, "prismoth-sound");
    return pa_threaded_mainloop_start(mainloop_) == 0;
}

bool SoundServer::stop()
{
    if (!mainloop_ || quit_.exchange(true))
        return true;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        arm(quickTickNs);
    }
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(finishedMutex_);
        // The loop never blocks on the server, so this is quick; still, never wait long.
        finished = finishedWake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return finished_; });
    }
    if (!finished)
        return false;
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
    mainloop_ = nullptr;
    return true;
}

void SoundServer::attach(std::shared_ptr<PlaybackLink> link)
{
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pending_.push_back(std::move(link));
    arm(quickTickNs);
}

void SoundServer::attach(std::shared_ptr<CaptureLink> link)
{
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pendingCaptures_.push_back(std::move(link));
    arm(quickTickNs);
}

void SoundServer::arm(std::int64_t intervalNs)
{
    if (timerFd_ < 0 || intervalNs == armedIntervalNs_)
        return;
    armedIntervalNs_ = intervalNs;
    const timespec every{static_cast<time_t>(intervalNs / 1'000'000'000), static_cast<long>(intervalNs % 1'000'000'000)};
    // A new pace starts with a turn at once: whoever asked for it is waiting.
    const itimerspec spec{every, intervalNs ? timespec{0, 1000} : timespec{0, 0}};
    timerfd_settime(timerFd_, 0, &spec, nullptr);
}

bool SoundServer::streaming() const
{
    return std::any_of(playbacks_.begin(), playbacks_.end(), [](const auto& p) { return p->streaming(); }) ||
           std::any_of(captures_.begin(), captures_.end(), [](const auto& c) { return c->streaming(); });
}

std::int64_t SoundServer::wantedInterval() const
{
    const bool watching = streaming();
    const bool connecting = context_ && pa_context_get_state(context_) != PA_CONTEXT_READY;
    const bool wantsServer =
        std::any_of(playbacks_.begin(), playbacks_.end(), [](const auto& p) { return p->wantsServer(); }) ||
        std::any_of(captures_.begin(), captures_.end(), [](const auto& c) { return c->wanted(); });
    if (watching || connecting || probeSentNs_ != 0 || check_.running() || (wantsServer && context_))
        return quickTickNs;
    // Waiting to try a server again, draining, or lingering.
    if (wantsServer || !playbacks_.empty() || !captures_.empty() || context_)
        return slowTickNs;
    return 0;
}

void SoundServer::tick()
{
    if (finished_)
        return;
    if (quit_.load()) {
        finish();
        return;
    }
    const std::int64_t now = steadyNowNs();
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        for (auto& link : pending_) {
            playbacks_.push_back(std::make_unique<PlaybackStream>(std::move(link)));
            playbacks_.back()->setUnreportedLatency(unreportedLatencyUsec_);
        }
        pending_.clear();
        for (auto& link : pendingCaptures_)
            captures_.push_back(std::make_unique<CaptureStream>(std::move(link)));
        pendingCaptures_.clear();
    }

    const bool wanted = std::any_of(playbacks_.begin(), playbacks_.end(),
                                    [](const auto& p) { return p->wantsServer(); }) ||
                        std::any_of(captures_.begin(), captures_.end(), [](const auto& c) { return c->wanted(); });
    if (wanted)
        unwantedSinceNs_ = now;
    pa_context* ready = nullptr;
    bool pending = false;
    if (context_) {
        const pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            lose(now, pa_strerror(pa_context_errno(context_)));
        } else if (probeSentNs_ != 0 && !probeAnswered_ && now - probeSentNs_ > probeLimitNs) {
            lose(now, "the sound server does not answer");
        } else if (state == PA_CONTEXT_READY) {
            everReady_ = true;
            if (probeAnswered_)
                probeSentNs_ = 0;
            if (wanted || now - unwantedSinceNs_ < lingerNs)
                ready = context_;
            else
                dropContext();  // nothing has wanted sound for a while: let the server go
        } else if (now - connectStartNs_ > connectDeadlineNs) {
            lose(now, "the sound server does not answer");
        } else {
            pending = !everPlayed_ && !lossSaid_;
        }
    } else if (wanted && now >= nextAttemptNs_) {
        connect(now);
        pending = context_ && !everPlayed_ && !lossSaid_;
    }

    servicePlaybacks(now, ready, pending);
    serviceCaptures(now, ready);
    // While sound flows, the default is asked for again each second, so a missed word
    // costs a second at most; and, while outputs come and go, on connections of its own
    // too (see DefaultCheck).
    if (ready && streaming() && now - defaultAskedNs_ >= defaultRecheckNs)
        requestServerInfo();
    if (ready && streaming() && freshCheckDue(now)) {
        freshAskedNs_ = now;
        check_.start(pa_threaded_mainloop_get_api(mainloop_), now);
    }
    check_.service(now);
    const std::string fresh = check_.takeAnswer();
    if (!fresh.empty() && context_)
        follow(belief_.fresh(fresh, default_.sink));

    std::lock_guard<std::mutex> lock(pendingMutex_);
    arm(pending_.empty() && pendingCaptures_.empty() ? wantedInterval() : quickTickNs);
}

void SoundServer::probe(std::int64_t now)
{
    if (!context_ || probeSentNs_ != 0)
        return;
    probeSentNs_ = now;
    probeAnswered_ = false;
    pa_operation* op = pa_context_get_server_info(
        context_, [](pa_context*, const pa_server_info*, void* self) { static_cast<SoundServer*>(self)->probeAnswered_ = true; },
        this);
    if (op)
        pa_operation_unref(op);
}

void SoundServer::servicePlaybacks(std::int64_t now, pa_context*& ready, bool pending)
{
    std::string reason;
    for (auto& playback : playbacks_) {
        const PlaybackStream::Health health = playback->service(now, ready, pending, &reason);
        if (health == PlaybackStream::Health::stalled) {
            // Its stream is reopened on its own; whether the server still answers decides
            // if the connection goes too.
            probe(now);
            reason = "the sound server stopped taking sound";
        }
        if (health != PlaybackStream::Health::fine) {
            if (!lossSaid_ && playback->wantsServer()) {
                lossSaid_ = true;
                if (everPlayed_)
                    sayLost(reason.empty() ? "stream error" : reason);
                else
                    sayNoOutput(reason.empty() ? "stream error" : reason);
            }
        } else if (playback->takeStarted()) {
            everPlayed_ = true;
            if (lossSaid_) {
                lossSaid_ = false;
                sayBack();
            }
        }
    }
    playbacks_.erase(std::remove_if(playbacks_.begin(), playbacks_.end(),
                                    [](const auto& p) { return p->finished(); }),
                     playbacks_.end());
}

void SoundServer::serviceCaptures(std::int64_t now, pa_context*& ready)
{
    std::string reason;
    for (auto& capture : captures_) {
        const CaptureStream::Health health = capture->service(now, ready, default_.monitor, &reason);
        if (health == CaptureStream::Health::stalled) {
            probe(now);
        } else if (health == CaptureStream::Health::failed) {
            // Most often its output went: the server names the new default, and the
            // capture follows it when it opens again.
            requestServerInfo();
        } else if (capture->takeStarted()) {
            listenLossSaid_ = false;
            sayListening(default_.description.empty() ? default_.monitor : default_.description);
        }
    }
    captures_.erase(std::remove_if(captures_.begin(), captures_.end(),
                                   [](const auto& c) { return c->finished(); }),
                    captures_.end());
}

void SoundServer::connect(std::int64_t now)
{
    context_ = newClientContext(pa_threaded_mainloop_get_api(mainloop_));
    connectStartNs_ = now;
    if (!context_) {
        lose(now, "no sound server client");
        return;
    }
    pa_context_set_state_callback(
        context_,
        [](pa_context* context, void* self) {
            if (pa_context_get_state(context) != PA_CONTEXT_READY)
                return;
            auto* server = static_cast<SoundServer*>(self);
            // Told when the default output changes, so the music follows it, and when an
            // output comes or goes.
            pa_context_set_subscribe_callback(
                context,
                [](pa_context*, pa_subscription_event_type_t type, std::uint32_t, void* self) {
                    auto* server = static_cast<SoundServer*>(self);
                    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
                    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
                    if (facility == PA_SUBSCRIPTION_EVENT_SERVER)
                        server->requestServerInfo();
                    else if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind != PA_SUBSCRIPTION_EVENT_CHANGE) {
                        server->outputsChangedNs_ = steadyNowNs();
                        server->follow(server->belief_.outputsChanged(server->default_.sink));
                    }
                },
                self);
            if (pa_operation* op = pa_context_subscribe(
                    context, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK),
                    nullptr, nullptr))
                pa_operation_unref(op);
            server->requestServerInfo();
        },
        this);
    // Desktop sessions start their server themselves; spawning one here would stall.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        lose(now, pa_strerror(pa_context_errno(context_)));
}

void SoundServer::requestServerInfo()
{
    if (!context_)
        return;
    defaultAskedNs_ = steadyNowNs();
    pa_operation* op = pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* self) {
            auto* server = static_cast<SoundServer*>(self);
            if (!info)
                return;
            // PipeWire's server reads a playback a graph cycle ahead of its output and
            // reports only its resampler's delay as the sink's latency (1.5 ms, where a
            // cycle is 21 ms at its usual 1024 frames at 48 kHz): that cycle is assumed.
            // A monitor's sink latency it reports as 0; there a capture is taken as heard
            // when it is captured.
            const bool pipewire = info->server_name && std::strstr(info->server_name, "PipeWire");
            server->unreportedLatencyUsec_ = pipewire ? 1e6 * 1024.0 / 48000.0 : 0.0;
            for (auto& playback : server->playbacks_)
                playback->setUnreportedLatency(server->unreportedLatencyUsec_);
            if (info->default_sink_name)
                server->follow(server->belief_.told(info->default_sink_name));
        },
        this);
    if (op)
        pa_operation_unref(op);
}

bool SoundServer::freshCheckDue(std::int64_t now) const
{
    // Each second for a while after an output comes or goes, when a server may make it
    // the default; now and then for as long as our connection is not believed.
    const bool settling = outputsChangedNs_ != 0 && now - outputsChangedNs_ < outputSettleNs;
    if (!settling && !belief_.toldIsStale())
        return false;
    return now - freshAskedNs_ >= (settling ? defaultRecheckNs : staleRecheckNs);
}

void SoundServer::follow(const std::string& name)
{
    if (!name.empty())
        defaultSinkIs(name.c_str());
}

void SoundServer::defaultSinkIs(const char* name)
{
    defaultSinkAsked_ = name;
    for (auto& playback : playbacks_)
        playback->followDefault(context_, name);
    // Its monitor is what listening hears: never a microphone.
    pa_operation* op = pa_context_get_sink_info_by_name(
        context_, name,
        [](pa_context*, const pa_sink_info* info, int eol, void* self) {
            if (eol == 0 && info)
                static_cast<SoundServer*>(self)->sinkDescribed(info->name, info->monitor_source_name,
                                                               info->description);
        },
        this);
    if (op)
        pa_operation_unref(op);
}

void SoundServer::sinkDescribed(const char* name, const char* monitor, const char* description)
{
    if (!name || defaultSinkAsked_ != name || !monitor)
        return;
    default_ = DefaultOutput{name, monitor, description ? description : monitor};
}

void SoundServer::lose(std::int64_t now, const std::string& reason)
{
    for (auto& playback : playbacks_)
        playback->dropStream();
    for (auto& capture : captures_)
        capture->dropStream();
    const bool wasReady = everReady_;
    dropContext();
    // A lost connection's buffers are freed in pieces the allocator would otherwise keep;
    // a server that comes and goes should not leave the program bigger each time. Only
    // once per connection that worked: failed tries free nothing.
    if (wasReady)
        malloc_trim(0);
    nextAttemptNs_ = now + retryIntervalNs;
    const bool listening = std::any_of(captures_.begin(), captures_.end(), [](const auto& c) { return c->wanted(); });
    if (listening && !listenLossSaid_) {
        listenLossSaid_ = true;
        sayListenLost(reason.empty() ? "no sound server" : reason);
    }
    const bool playing = std::any_of(playbacks_.begin(), playbacks_.end(), [](const auto& p) { return p->wantsServer(); });
    if (playing && !lossSaid_) {
        lossSaid_ = true;
        if (everPlayed_)
            sayLost(reason.empty() ? "stream error" : reason);
        else
            sayNoOutput(reason.empty() ? "no sound server" : reason);
    }
}

void SoundServer::dropContext()
{
    if (!context_)
        return;
    // Never waits: the socket is closed here, whatever the server is doing.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    everReady_ = false;
    probeSentNs_ = 0;
    probeAnswered_ = false;
    default_ = DefaultOutput{};
    defaultSinkAsked_.clear();
    check_.abandon();
    check_.takeAnswer();  // a word from before is none on the next connection
    belief_.reset();
    outputsChangedNs_ = 0;
}

void SoundServer::finish()
{
    for (auto& playback : playbacks_)
        playback->dropStream();
    playbacks_.clear();
    captures_.clear();
    dropContext();
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_);
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        arm(0);
    }
    if (timerEvent_) {
        api->io_free(timerEvent_);
        timerEvent_ = nullptr;
    }
    api->quit(api, 0);
    std::lock_guard<std::mutex> lock(finishedMutex_);
    finished_ = true;
    finishedWake_.notify_all();
}
