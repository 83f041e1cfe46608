// Tabla: a player of fifteen sampled strokes, up to four sounding at once, each heard
// through a one-pole lowpass whose brightness and level follow the strike.
// Depends on RawIn for the strokes and STK's OnePole.
#pragma once
#include <array>
#include <memory>
#include <string>

#include <stk/Instrmnt.h>
#include <stk/OnePole.h>

#include "sound/RawIn.h"

/// Voices stand oldest first in four parallel slots (reader, filter, stroke). A stroke's
/// reader is decoded on its first strike and kept; a fifth stroke takes over the oldest.
class Tabla : public stk::Instrmnt {
public:
    static constexpr int maxVoices = 4;
    static constexpr int strokeCount = 15;
    using StrokeNames = std::array<const char*, strokeCount>;
    // The resource of each stroke number.
    static const StrokeNames strokeNames;

    // Four idle voices; no resource is read yet. Tests may pass other resource names,
    // which are copied.
    explicit Tabla(const StrokeNames& names = strokeNames);
    ~Tabla() override;
    Tabla(const Tabla&) = delete;
    Tabla& operator=(const Tabla&) = delete;

    // Strikes stroke int(instrument) mod 15 with loudness amplitude (0 to 1).
    void noteOn(stk::StkFloat instrument, stk::StkFloat amplitude) override;
    // Sets every active voice's filter gain to amplitude * 0.01.
    void noteOff(stk::StkFloat amplitude) override;

    // The sum of the active voices' next samples.
    stk::StkFloat tick(unsigned int channel = 0) override;
    // Fills one channel of frames with successive samples.
    stk::StkFrames& tick(stk::StkFrames& frames, unsigned int channel = 0) override;

    int voiceCount() const { return voiceCount_; }
    // Stroke of slot v, -1 when the slot is free.
    int stroke(int v) const { return strokes_[v]; }
    const RawIn* reader(int v) const { return readers_[v]; }
    const stk::OnePole* filter(int v) const { return filters_[v]; }
    // The cached reader of a stroke, null before its first strike.
    const RawIn* cached(int stroke) const { return cache_[stroke].get(); }

private:
    // Ends the voice in slot i: the slots above move down, its cleared filter goes last.
    void endVoice(int i);

    std::array<RawIn*, maxVoices> readers_{};
    std::array<std::unique_ptr<RawIn>, strokeCount> cache_;
    std::array<stk::OnePole*, maxVoices> filters_{};
    std::array<int, maxVoices> strokes_{};
    int voiceCount_ = 0;
    std::array<std::string, strokeCount> names_;  // own copies: the table may be a temporary
};

inline stk::StkFloat Tabla::tick(unsigned int)
{
    stk::StkFloat out = 0.0;
    int i = 0;
    while (i < voiceCount_) {
        if (readers_[i]->isFinished()) {
            endVoice(i);
            continue;
        }
        out += filters_[i]->tick(readers_[i]->tick());
        ++i;
    }
    lastFrame_[0] = out;
    return out;
}
