#include "listen/ListenMeters.h"

#include <algorithm>
#include <array>

#include "listen/ListenAnalyser.h"
#include "soundserver/CaptureLink.h"
#include "soundserver/SoundServer.h"

namespace {

// No reading heard this long before now: nothing is being captured.
constexpr std::int64_t restAfterNs = 250'000'000;

}  // namespace

ListenMeters::ListenMeters()
    : link_(std::make_shared<CaptureLink>()),
      analyser_(std::make_unique<ListenAnalyser>([this](const ListenReading& r) { add(r); }))
{
    SoundServer::instance().attach(link_);
}

ListenMeters::~ListenMeters()
{
    link_->wanted = false;
}

void ListenMeters::add(const ListenReading& reading)
{
    // The analyser counts the frames as the ring does, so the capture's clock tells when
    // each reading's last frame is heard. Before the server's first answer, as now.
    const ClockLine line = link_->clock.read();
    Stamped& slot = readings_[count_ % kept];
    const std::int64_t heard = line.known() ? line.timeOf(static_cast<double>(reading.endFrame), CaptureLink::sampleRate)
                                            : steadyNowNs();
    // Never heard before the reading ahead of it, whatever the clock did meanwhile, so a
    // newer reading is never taken for an older one.
    slot.heardNs = count_ > 0 ? std::max(heard, readings_[(count_ - 1) % kept].heardNs) : heard;
    slot.meters = reading.meters;
    ++count_;
}

const LevelMeters* ListenMeters::at(std::int64_t steadyNs)
{
    std::array<float, 1024> chunk;
    while (const std::uint64_t frames = link_->samples.pop(chunk.data(), chunk.size()))
        analyser_->process(chunk.data(), frames);

    // Stale is judged from now, not from the moment asked for: a slow frame asks further
    // ahead, and its readings are no older for that.
    const std::int64_t now = steadyNowNs();
    for (std::int64_t i = count_ - 1; i >= 0 && i >= count_ - kept; --i) {
        const Stamped& reading = readings_[i % kept];
        if (reading.heardNs > steadyNs)
            continue;
        if (std::min(now, steadyNs) - reading.heardNs > restAfterNs)
            break;
        shown_ = reading.meters;
        return &shown_;
    }
    shown_ = LevelMeters{};
    return &shown_;
}
