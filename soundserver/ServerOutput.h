// The program's audio output: frames go into a ring that the sound server's thread plays
// through a stream to the default output, or drains on the steady clock while there is
// no stream (none yet, lost, stuck, or the sound switched off). The drawing thread never
// waits on the server: it writes the ring and reads where the listener stands.
#pragma once
#include <cstdint>
#include <memory>

#include "soundserver/PacedOutput.h"

struct PlaybackLink;

class ServerOutput : public PacedOutput {
public:
    static constexpr int blockFrames = 1024;
    // Room for the one-second pre-roll on top of the lead.
    static constexpr std::uint64_t capacityFrames = 65536;

    explicit ServerOutput(double sampleRate = 22050.0, bool silenced = false);
    ~ServerOutput() override;
    ServerOutput(const ServerOutput&) = delete;
    ServerOutput& operator=(const ServerOutput&) = delete;

    void tickFrame(const double frame[2]) override;
    double heardFrame(std::int64_t steadyNs) override;
    void setSilenced(bool silenced) override;

    // True while a stream plays the music.
    bool playing() const;
    // True while the music goes on without a stream.
    bool silent() const;
    // Times the server's stream ran dry.
    std::uint64_t underruns() const;
    // Frames dropped because the ring was full.
    std::uint64_t overflows() const { return overflows_; }

protected:
    double queuedFrames() override;

private:
    std::shared_ptr<PlaybackLink> link_;
    std::uint64_t overflows_ = 0;
};
