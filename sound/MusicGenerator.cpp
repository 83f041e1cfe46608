// The music generator: owns the ensemble and the output from start to stop and renders
// one block per frame, deciding the notes on a fixed beat. Depends on STK (Sitar, JCRev,
// sample rate), our Drone and Tabla, and the process-wide random source.
#include "sound/MusicGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include <stk/JCRev.h>
#include <stk/PoleZero.h>
#include <stk/Sitar.h>

#include "common/Random.h"
#include "sound/Drone.h"
#include "sound/GainRamp.h"
#include "sound/MeterHistory.h"
#include "sound/PeakLimiter.h"
#include "sound/Tabla.h"
#include "soundserver/SharedClock.h"
#include "soundserver/SoundDevice.h"

namespace MusicGenerator {

const int scaleRows[2][12] = {
    {57, 60, 62, 64, 65, 68, 69, 71, 72, 76, 77, 81},
    {57, 60, 62, 64, 65, 67, 69, 71, 72, 76, 79, 81},
};

namespace {

std::array<double, 129> makeMidiFrequencies()
{
    std::array<double, 129> table{};
    for (int n = 0; n < 129; ++n)
        table[n] = std::round(440.0 * std::pow(2.0, (n - 69) / 12.0) * 100.0) / 100.0;
    return table;
}

}  // namespace

const std::array<double, 129> midiFrequency = makeMidiFrequencies();

namespace {

const double reverbTimeA = 4.0;
const double dronePluckChance = 0.05;
const double sitarNoteChance = 0.133;
const double tablaStrokeChance = 0.5;
const double droneSemitones[4] = {0.0, 7.0, 24.0, 12.0};
// The mix's DC blocker: a first-order high-pass near 10 Hz, far below the 55 Hz drone.
const double dcBlockerHz = 10.0;

RunningState running;
double rateFactor = 1.0;
double outputFrame[2] = {0.0, 0.0};
double droneFrequency[4] = {0.0, 0.0, 0.0, 0.0};
AudioOutputFactory outputFactory = nullptr;
bool soundIsOn = true;
// The ring entry the next block is written into.
LevelMeters* writeEntry = nullptr;
MeterHistory history;
// The meters as the picture shows them, a step of shownStepFrames at a time, as long as
// the blocks' history.
MeterHistory shownHistory(MeterHistory::size * (blockFrames / shownStepFrames));
// The last whole block's meters: what the picture shows until the next block's peaks
// pass them.
LevelMeters lastBlockMeters;
// Frames handed to the output since start, pre-roll included.
std::uint64_t framesOut = 0;
MusicTap* frameTap = nullptr;
double volume = 0.0;

double volumeGain()
{
    return std::pow(10.0, volume / 20.0);
}

// STK 4.6's Sitar sets its excitation gain only with its first note, yet ticks it (times
// a silent envelope) from the start: heap garbage that happens to be NaN or infinite
// poisons the mix, and the reverbs keep it for good. Zero is what any finite value gave.
struct Sitar : stk::Sitar {
    explicit Sitar(stk::StkFloat lowestFrequency) : stk::Sitar(lowestFrequency) { amGain_ = 0.0; }
};

// Everything that exists only between start and stop.
struct Ensemble {
    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<Drone> drones[4];
    std::unique_ptr<stk::Sitar> sitar;
    std::unique_ptr<Tabla> tabla;
    std::unique_ptr<stk::JCRev> reverbA;
    std::unique_ptr<stk::JCRev> reverbB;
    // The drones' string loops ring at 0 Hz too; what goes out carries no offset.
    stk::PoleZero dcBlockers[2];
    GainRamp volume{441};
    PeakLimiter limiter;
};
std::unique_ptr<Ensemble> ensemble;

// The one way out for a frame of the mix: through the volume and the limiter, to the
// output, and to the tap (the recorder) just as sent.
inline void emit(Ensemble& e, const double mix[2])
{
    const double gain = e.volume.tick();
    double frame[2] = {mix[0] * gain, mix[1] * gain};
    e.limiter.tick(frame);
    e.output->tickFrame(frame);
    ++framesOut;
    if (frameTap)
        frameTap->tickFrame(frame);
}

// STK 4.6's JCRev returns one channel scaled; the mix wants the mean of both.
inline double reverbTick(stk::JCRev& reverb, double input)
{
    reverb.tick(input);
    return 0.5 * (reverb.lastOut(0) + reverb.lastOut(1));
}

void beatStep(Ensemble& e)
{
    running.beatCountdown = static_cast<int>(samplesPerBeat / rateFactor);
    BeatRecord& beat = running.lastBeat;
    ++beat.beats;
    beat.dronePlucks = 0;
    beat.sitarNote = -1;
    beat.sitarAmplitude = 0.0;
    beat.tablaStroke = -1;
    beat.tablaAmplitude = 0.0;

    for (int d = 0; d < 4; ++d) {
        if (randomUpTo(1.0) < dronePluckChance) {
            e.drones[d]->noteOn(droneFrequency[d], 0.0);
            beat.dronePlucks |= 1u << d;
        }
    }

    if (randomUpTo(1.0) < sitarNoteChance) {
        const double r = randomUpTo(1.0);
        const int step = r < 0.1 ? 0 : (r < 0.5 ? 1 : -1);
        const int previous = running.scaleIndex;
        running.scaleIndex = previous + step;
        if (running.scaleIndex < 0)
            running.scaleIndex = previous - step;
        else if (running.scaleIndex > 11)
            running.scaleIndex = 11;
        const double amplitude = randomUpTo(0.3) + 0.05;
        const int note = scaleRows[step > 0 ? 0 : 1][running.scaleIndex];
        e.sitar->noteOn(midiFrequency[note], amplitude);
        beat.sitarNote = note;
        beat.sitarAmplitude = amplitude;
    }

    if (randomUpTo(1.0) < tablaStrokeChance) {
        const int stroke = static_cast<int>(randomUpTo(15.0));
        const double amplitude =
            randomUpTo(0.6 * tablaStrokeChance) + 0.2 * tablaStrokeChance + 0.2;
        e.tabla->noteOn(stroke, amplitude);
        beat.tablaStroke = stroke;
        beat.tablaAmplitude = amplitude;
    }
}

}  // namespace

void start(const LevelMeters*& levelMeters)
{
    stk::Stk::setSampleRate(22050.0);
    // STK's noise sources reseed the runtime's generator from the clock as they are made;
    // the music goes on from the generator as it stood, so a seeded run plays the same.
    const unsigned seed = static_cast<unsigned>(std::rand());
    auto e = std::make_unique<Ensemble>();
    e->output = outputFactory ? outputFactory() : openSoundDevice(!soundIsOn);
    e->output->setSilenced(!soundIsOn);
    e->volume.set(volumeGain());

    for (int d = 0; d < 4; ++d) {
        droneFrequency[d] = 55.0 * std::pow(2.0, droneSemitones[d] * (1.0 / 12.0));
        e->drones[d] = std::make_unique<Drone>(50.0);
    }
    e->sitar = std::make_unique<Sitar>(50.0);
    e->tabla = std::make_unique<Tabla>();
    e->reverbA = std::make_unique<stk::JCRev>(reverbTimeA);
    e->reverbA->setEffectMix(0.5);
    e->reverbB = std::make_unique<stk::JCRev>(2.0);
    e->reverbB->setEffectMix(0.2);
    const double pole = 1.0 - 2.0 * M_PI * dcBlockerHz / stk::Stk::sampleRate();
    for (stk::PoleZero& blocker : e->dcBlockers)
        blocker.setBlockZero(pole);
    seedRandom(seed);
    for (int d = 0; d < 4; ++d)
        e->drones[d]->noteOn(droneFrequency[d], 0.0);

    // Started from here on: the tap may ask what is heard while the pre-roll goes out.
    framesOut = 0;
    ensemble = std::move(e);
    Ensemble& en = *ensemble;

    // One second of the drones' attack, left and right kept apart; no beat, no meters.
    for (long i = 0; i < preRollFrames; ++i) {
        const double high = en.drones[2]->tick();
        const double root = en.drones[0]->tick();
        outputFrame[0] = en.dcBlockers[0].tick(reverbTick(*en.reverbA, high + root));
        outputFrame[1] = en.dcBlockers[1].tick(reverbTick(*en.reverbB, en.drones[1]->tick()));
        emit(en, outputFrame);
    }

    rateFactor = 22050.0 / stk::Stk::sampleRate();
    writeEntry = &running.meterRing[0];
    history.reset(running.meterRing[0]);
    shownHistory.reset(running.meterRing[0]);
    lastBlockMeters = running.meterRing[0];
    levelMeters = history.at(0.0);
}

void renderBlock(const LevelMeters*& levelMeters)
{
    if (!ensemble)
        return;
    Ensemble& e = *ensemble;
    LevelMeters& m = *writeEntry;
    for (double& level : m.level)
        level *= 0.7;

    const std::uint64_t blockStart = framesOut;
    for (int i = 0; i < blockFrames; ++i) {
        const double d0 = e.drones[0]->tick();
        if (d0 > m[LevelMeters::rootDrone])
            m[LevelMeters::rootDrone] = d0;
        const double d2 = e.drones[2]->tick();
        if (d2 > m[LevelMeters::highDrone])
            m[LevelMeters::highDrone] = d2;
        const double s = e.sitar->tick();
        if (s > m[LevelMeters::sitar])
            m[LevelMeters::sitar] = s;
        const double left = reverbTick(*e.reverbA, s + d2 + d0);

        const double d3 = e.drones[3]->tick();
        const double d1 = e.drones[1]->tick();
        const double g = d1 + d3;
        if (g > m[LevelMeters::fifthOctaveDrones])
            m[LevelMeters::fifthOctaveDrones] = g;
        const double t = e.tabla->tick();
        if (t > m[LevelMeters::tabla])
            m[LevelMeters::tabla] = t;
        const double right = reverbTick(*e.reverbB, 0.5 * t + g);

        outputFrame[0] = e.dcBlockers[0].tick(left + 0.3 * right);
        outputFrame[1] = e.dcBlockers[1].tick(right + 0.3 * left);
        emit(e, outputFrame);

        if (--running.beatCountdown <= 0)
            beatStep(e);

        if ((i + 1) % shownStepFrames == 0) {
            // Once the block has sounded whole, its own meters, fallen where it fell.
            LevelMeters shown = m;
            if (i + 1 < blockFrames)
                for (int k = 0; k < LevelMeters::count; ++k)
                    shown[k] = std::max(lastBlockMeters[k], m[k]);
            // From the step's end: nothing is shown before it sounds.
            shownHistory.push(blockStart + static_cast<std::uint64_t>(i + 1), shown);
        }
    }

    history.push(blockStart, m);
    lastBlockMeters = m;
    running.ringIndex = (running.ringIndex + 1) % 3;
    writeEntry = &running.meterRing[running.ringIndex];
    // The whole block being heard, as the ring holds it.
    levelMeters = history.at(ensemble->output->heardFrame(steadyNowNs()));
}

int renderDueBlocks(const LevelMeters*& levelMeters, double presentSeconds)
{
    if (!ensemble)
        return 0;
    const int blocks = ensemble->output->blocksDue(maxBlocksPerFrame);
    for (int b = 0; b < blocks; ++b)
        renderBlock(levelMeters);
    levelMeters = heardMeters(steadyNowNs() + static_cast<std::int64_t>(presentSeconds * 1e9));
    return blocks;
}

int renderBlocksDueNow(const LevelMeters*& levelMeters)
{
    if (!ensemble)
        return 0;
    const int blocks = ensemble->output->blocksDueNow(maxBlocksPerFrame);
    for (int b = 0; b < blocks; ++b)
        renderBlock(levelMeters);
    return blocks;
}

const LevelMeters* metersAtFrame(double frame)
{
    return history.at(frame);
}

const LevelMeters* metersShownAt(double frame)
{
    return shownHistory.at(frame);
}

double heardBlocks(std::int64_t steadyNs)
{
    if (!ensemble)
        return std::nan("");
    double heard = ensemble->output->heardFrame(steadyNs);
    if (std::isinf(heard))
        heard = std::max(0.0, static_cast<double>(framesOut) - blockFrames);
    // Nothing past what was handed out is heard, whatever the clock says.
    heard = std::min(heard, static_cast<double>(framesOut));
    return (heard - static_cast<double>(preRollFrames)) / blockFrames;
}

const LevelMeters* heardMeters(std::int64_t steadyNs)
{
    if (!ensemble)
        return nullptr;
    return metersShownAt(ensemble->output->heardFrame(steadyNs));
}

std::uint64_t unheardFrames(std::int64_t steadyNs)
{
    if (!ensemble)
        return 0;
    const double heard = ensemble->output->heardFrame(steadyNs);
    if (!(heard < static_cast<double>(framesOut)))
        return 0;
    if (!(heard > 0.0))
        return framesOut;
    // The frame heard at steadyNs is the first one not yet heard in full.
    return framesOut - static_cast<std::uint64_t>(heard);
}

void stop()
{
    if (!ensemble)
        return;
    // What is still queued is never heard.
    if (frameTap)
        frameTap->dropUnheard(unheardFrames(steadyNowNs()));
    // The output goes first so the sound stops before the voices vanish.
    ensemble->output.reset();
    for (auto& drone : ensemble->drones)
        drone.reset();
    ensemble->sitar.reset();
    ensemble->tabla.reset();
    ensemble->reverbA.reset();
    ensemble->reverbB.reset();
    ensemble.reset();
}

double randomUpTo(double x)
{
    return x * random15() / 32768.0;
}

void setOutputFactory(AudioOutputFactory factory)
{
    outputFactory = factory;
}

void setSoundOn(bool on)
{
    soundIsOn = on;
    if (ensemble)
        ensemble->output->setSilenced(!on);
}

bool soundOn()
{
    return soundIsOn;
}

void setVolumeDb(double db)
{
    volume = std::isnan(db) ? 0.0 : std::clamp(db, minVolumeDb, maxVolumeDb);
    if (ensemble)
        ensemble->volume.glideTo(volumeGain());
}

double volumeDb()
{
    return volume;
}

void setFrameTap(MusicTap* tap)
{
    frameTap = tap;
}

const RunningState& state()
{
    return running;
}

void resetState()
{
    running = RunningState{};
}

}  // namespace MusicGenerator
