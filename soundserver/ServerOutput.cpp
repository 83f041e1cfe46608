#include "soundserver/ServerOutput.h"

#include <algorithm>

#include "soundserver/OutputLead.h"
#include "soundserver/PlaybackLink.h"
#include "soundserver/SoundDevice.h"
#include "soundserver/SoundServer.h"

ServerOutput::ServerOutput(double sampleRate, bool silenced)
    : PacedOutput(outputLeadPacer(sampleRate, blockFrames), outputMaxWaitSeconds),
      link_(std::make_shared<PlaybackLink>(sampleRate, capacityFrames))
{
    link_->silenced = silenced;
    SoundServer::instance().attach(link_);
}

ServerOutput::~ServerOutput()
{
    // The server thread closes the stream at its next turn; nobody waits for it.
    link_->wanted = false;
}

void ServerOutput::tickFrame(const double frame[2])
{
    if (!link_->ring.push(frame[0], frame[1]))
        ++overflows_;
}

double ServerOutput::queuedFrames()
{
    // The server thread starts playing, or draining, once the pre-roll is queued.
    link_->started = true;
    const auto written = static_cast<double>(link_->ring.written());
    const ClockLine line = link_->clock.read();
    if (!line.known())
        return written;
    // Counted from the ear's clock, as the meters are, so one clock paces the frames and
    // picks what they show; the lead starts where the server reads, so a sink that holds
    // more leaves the lead as deep.
    return written - std::min(line.frameAt(steadyNowNs(), link_->sampleRate) + line.latency, written);
}

double ServerOutput::heardFrame(std::int64_t steadyNs)
{
    const ClockLine line = link_->clock.read();
    if (!line.known())
        return 0.0;
    return std::min(line.frameAt(steadyNs, link_->sampleRate), static_cast<double>(link_->ring.written()));
}

void ServerOutput::setSilenced(bool silenced)
{
    link_->silenced = silenced;
}

bool ServerOutput::playing() const
{
    return link_->streaming.load();
}

bool ServerOutput::silent() const
{
    return link_->started.load() && !link_->streaming.load();
}

std::uint64_t ServerOutput::underruns() const
{
    return link_->underruns.load();
}

std::unique_ptr<AudioOutput> openSoundDevice(bool silenced)
{
    return std::make_unique<ServerOutput>(22050.0, silenced);
}
