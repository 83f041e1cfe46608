// Tabla voice allocation and strike settings; the per-sample tick is inline in the header.
#include "sound/Tabla.h"

#include <cmath>

#include "common/StderrLines.h"

using stk::StkFloat;

const Tabla::StrokeNames Tabla::strokeNames = {
    "TABLA_Drdak2", "TABLA_Drdak3", "TABLA_Drdak4", "TABLA_Drddak1", "TABLA_Drdee1",
    "TABLA_Drdee2", "TABLA_Drdoo1", "TABLA_Drdoo2", "TABLA_Drdoo3", "TABLA_Drjun1",
    "TABLA_Drjun2", "TABLA_DrDoi1", "TABLA_DrDoi2", "TABLA_DrTak1", "TABLA_DrTak2",
};

Tabla::Tabla(const StrokeNames& names)
{
    // A null name is kept as an empty string, since building a std::string from a null pointer is
    // undefined.
    for (int k = 0; k < strokeCount; ++k)
        names_[k] = names[k] ? names[k] : "";
    for (int v = 0; v < maxVoices; ++v) {
        filters_[v] = new stk::OnePole();
        readers_[v] = nullptr;
        strokes_[v] = -1;
    }
}

// The filters are owned through raw pointers. Voice shifts only reorder them, so each is still
// deleted once; the readers belong to cache_.
Tabla::~Tabla()
{
    for (stk::OnePole* f : filters_)
        delete f;
}

void Tabla::noteOn(StkFloat instrument, StkFloat amplitude)
{
    StkFloat gain = amplitude;
    if (amplitude > 1.0) {
        sayOnStderr("Tabla: noteOn amplitude parameter is greater than 1.0!");
        // Written as a negation so that NaN is turned away here too.
        gain = 1.0;
    } else if (!(amplitude >= 0.0)) {
        sayOnStderr("Tabla: noteOn amplitude parameter is less than 0.0!");
        return;
    }
    // Negative or huge numbers are folded into the table rather than indexing past it.
    const StkFloat whole = std::trunc(std::fabs(instrument));
    // Folding comes before the cast, so the value always fits an int: -17.9 becomes 17, then
    // stroke 2. NaN and infinity give stroke 0.
    const int stroke = std::isfinite(whole) ? static_cast<int>(std::fmod(whole, strokeCount)) : 0;

    int v = -1;
    for (int i = 0; i < voiceCount_; ++i)
        if (strokes_[i] == stroke)
            v = i;
    // A stroke has a single reader, so it never holds two voices. Striking it again rewinds it in
    // its slot and does not make it any younger.
    if (v >= 0) {
        readers_[v]->reset();
    } else {
        // Make the reader first: if decoding throws, no voice is left without one.
        if (!cache_[stroke]) {
            auto made = std::make_unique<RawIn>(names_[stroke]);
            made->normalize(0.4);
            cache_[stroke] = std::move(made);
        } else {
            cache_[stroke]->reset();
        }
        RawIn* fresh = cache_[stroke].get();

        // All slots are taken: the oldest voice is cut off, the others move down one, and its
        // cleared filter serves the new stroke in the last slot.
        if (voiceCount_ == maxVoices) {
            readers_[0]->reset();
            stk::OnePole* freed = filters_[0];
            freed->clear();
            for (int i = 0; i + 1 < maxVoices; ++i) {
                readers_[i] = readers_[i + 1];
                filters_[i] = filters_[i + 1];
                strokes_[i] = strokes_[i + 1];
            }
            filters_[maxVoices - 1] = freed;
            readers_[maxVoices - 1] = nullptr;
        } else {
            ++voiceCount_;
        }
        v = voiceCount_ - 1;
        strokes_[v] = stroke;
        readers_[v] = fresh;
    }
    // A harder strike lowers the pole and sounds brighter: gain 1 gives 0.399, gain 0.5 gives
    // 0.699, gain 0 gives 0.999.
    filters_[v]->setPole(0.999 - gain * 0.6);
    filters_[v]->setGain(gain);
}

// Voices are only turned down; each keeps its slot until its reader finishes.
void Tabla::noteOff(StkFloat amplitude)
{
    for (int i = 0; i < voiceCount_; ++i)
        filters_[i]->setGain(amplitude * 0.01);
}

// Needs i below voiceCount_. The next voice lands in slot i, so the per-sample loop looks at i
// again without advancing.
void Tabla::endVoice(int i)
{
    readers_[i] = nullptr;
    stk::OnePole* freed = filters_[i];
    for (int k = i; k + 1 < voiceCount_; ++k) {
        readers_[k] = readers_[k + 1];
        filters_[k] = filters_[k + 1];
        strokes_[k] = strokes_[k + 1];
    }
    const int last = voiceCount_ - 1;
    filters_[last] = freed;
    freed->clear();
    strokes_[last] = -1;
    readers_[last] = nullptr;
    --voiceCount_;
}

stk::StkFrames& Tabla::tick(stk::StkFrames& frames, unsigned int channel)
{
    const unsigned int step = frames.channels();
    // Samples are interleaved, so channel must be below frames.channels().
    StkFloat* sample = &frames[channel];
    for (unsigned int i = 0; i < frames.frames(); ++i, sample += step)
        *sample = tick();
    return frames;
}
