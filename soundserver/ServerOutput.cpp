#include "soundserver/ServerOutput.h"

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
    const PlayPoint point = link_->clock.read();
    const auto written = static_cast<double>(link_->ring.written());
    if (point.stampNs == 0)
        return written;
    return written - point.readAt(steadyNowNs(), link_->sampleRate, written);
}

double ServerOutput::heardFrame(std::int64_t steadyNs)
{
    const PlayPoint point = link_->clock.read();
    if (point.stampNs == 0)
        return 0.0;
    return point.heardAt(steadyNs, link_->sampleRate, static_cast<double>(link_->ring.written()));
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
