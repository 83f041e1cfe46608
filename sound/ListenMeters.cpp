#include "sound/ListenMeters.h"

#include <array>
#include <atomic>

#include "sound/ListenAnalyser.h"
#include "soundserver/CaptureLink.h"
#include "soundserver/SoundServer.h"

namespace {

// 512 readings of 5.8 ms, 3 s: more than any sink's latency ahead of the listener.
constexpr int keptReadings = 512;
// No reading this much older than the moment asked for: nothing is being captured.
constexpr std::int64_t restAfterNs = 250'000'000;

}  // namespace

// Written by the server thread only, read by the drawing thread; every field is atomic so
// a reading that is overwritten while it is read is merely a mixed one, never a race.
struct ListenMeters::Readings {
    Readings() : analyser([this](const ListenReading& r) { add(r); }) {}

    void deliver(const float* mono, std::size_t frames, std::int64_t heardNs)
    {
        chunkEnd = analyser.framesAnalysed() + static_cast<std::int64_t>(frames);
        chunkHeardNs = heardNs;
        analyser.process(mono, frames);
    }

    void add(const ListenReading& reading)
    {
        const std::int64_t n = count.load(std::memory_order_relaxed);
        Slot& slot = slots[n % keptReadings];
        const double framesBefore = static_cast<double>(chunkEnd - reading.endFrame);
        slot.heardNs.store(chunkHeardNs - static_cast<std::int64_t>(framesBefore / ListenAnalyser::sampleRate * 1e9),
                           std::memory_order_relaxed);
        for (int k = 0; k < LevelMeters::count; ++k)
            slot.level[k].store(reading.meters[k], std::memory_order_relaxed);
        count.store(n + 1, std::memory_order_release);
    }

    struct Slot {
        std::atomic<std::int64_t> heardNs{0};
        std::array<std::atomic<double>, LevelMeters::count> level{};
    };
    ListenAnalyser analyser;
    std::int64_t chunkEnd = 0;
    std::int64_t chunkHeardNs = 0;
    std::array<Slot, keptReadings> slots;
    std::atomic<std::int64_t> count{0};
};

ListenMeters::ListenMeters() : readings_(std::make_shared<Readings>())
{
    // The analyser's filters are made here, on the drawing thread, with the rest of STK's.
    std::shared_ptr<Readings> readings = readings_;
    link_ = std::make_shared<CaptureLink>(
        [readings](const float* mono, std::size_t frames, std::int64_t heardNs) {
            readings->deliver(mono, frames, heardNs);
        });
    SoundServer::instance().attach(link_);
}

ListenMeters::~ListenMeters()
{
    link_->wanted = false;
}

const LevelMeters* ListenMeters::at(std::int64_t steadyNs)
{
    const std::int64_t n = readings_->count.load(std::memory_order_acquire);
    for (std::int64_t i = n - 1; i >= 0 && i >= n - keptReadings + 1; --i) {
        const Readings::Slot& slot = readings_->slots[i % keptReadings];
        const std::int64_t heard = slot.heardNs.load(std::memory_order_relaxed);
        if (heard > steadyNs)
            continue;
        if (steadyNs - heard > restAfterNs)
            break;
        for (int k = 0; k < LevelMeters::count; ++k)
            shown_[k] = slot.level[k].load(std::memory_order_relaxed);
        return &shown_;
    }
    shown_ = LevelMeters{};
    return &shown_;
}
