// The generative music: drones, sitar and tabla through two reverberators, rendered in
// blocks of 1024 stereo frames as the drawn frames go by. The music keeps its own time:
// a frame renders one block while the output is on pace, and more when the output has
// run low, so slow drawing does not starve the sound. A process-wide module; its running
// state (scale position, beat countdown, meter ring) outlives start and stop.
#pragma once
#include <array>
#include <cstdint>

#include "soundserver/AudioOutput.h"
#include "sound/LevelMeters.h"
#include "sound/MusicTap.h"

namespace MusicGenerator {

constexpr int blockFrames = 1024;
constexpr int samplesPerBeat = 6000;
// The most blocks one drawn frame renders to refill the output.
constexpr int maxBlocksPerFrame = 8;
// The one second of the drones' attack that every start queues before the first block.
constexpr long preRollFrames = 22050;
// A block's meters hold its loudest moment, which may come anywhere in it: shown from the
// block's first frame they rise before the sound does (in videos, the picture's rises led
// the sound's by 6-21 ms). The picture is shown the meters as they grow through the block
// instead, in steps of this many frames, each over the block before so that nothing dips
// as a block begins.
constexpr int shownStepFrames = 128;

// MIDI notes of the sitar's scale: row 0 ascending, row 1 descending.
extern const int scaleRows[2][12];
// 440 * 2^((n - 69) / 12) rounded to two decimals, n = 0..128.
extern const std::array<double, 129> midiFrequency;

// What the last beat step decided, so its choices can be checked from outside.
struct BeatRecord {
    long beats = 0;              // beat steps run since program start
    unsigned dronePlucks = 0;    // bit d set when drone d was plucked
    int sitarNote = -1;          // MIDI note, -1 when the sitar kept quiet
    double sitarAmplitude = 0.0;
    int tablaStroke = -1;        // -1 when the tabla kept quiet
    double tablaAmplitude = 0.0;
};

// The state that carries over from one start to the next.
struct RunningState {
    int scaleIndex = 6;
    int beatCountdown = samplesPerBeat;
    LevelMeters meterRing[3];
    int ringIndex = 0;
    BeatRecord lastBeat;
};

// Builds the instruments and the output, queues the one-second pre-roll, and points
// levelMeters at what is heard: ring entry 0's values until the first block sounds.
void start(const LevelMeters*& levelMeters);
// Renders and outputs one block, writes its peaks into the next entry of the ring (each
// entry decayed by 0.7 first, so a block's values build on those of three blocks
// before) and keeps a copy in the meter history; then points levelMeters at the block
// being heard now. Does nothing unless started.
void renderBlock(const LevelMeters*& levelMeters);
// Once per drawn frame: waits, within a bound, for the output's pace, then renders as
// many blocks as the output is due (one when on pace, up to maxBlocksPerFrame when it
// ran low, none when it stayed full), each through renderBlock, and points levelMeters
// at the block that will be heard `presentSeconds` from now, when the frame is shown.
// Returns the number of blocks.
int renderDueBlocks(const LevelMeters*& levelMeters, double presentSeconds = 0.0);
// Without waiting: renders the blocks the output is due now (up to maxBlocksPerFrame),
// each through renderBlock. Returns the number of blocks.
int renderBlocksDueNow(const LevelMeters*& levelMeters);
// The meters the picture shows at the steady time steadyNs (metersShownAt the frame heard
// then); null unless started.
const LevelMeters* heardMeters(std::int64_t steadyNs);
// The meters of the block that holds `frame`, counted from the first frame handed out
// (the pre-roll included); the last 32 blocks are kept. What a step takes.
const LevelMeters* metersAtFrame(double frame);
// The meters the picture shows while `frame` is heard: those of the block before, raised
// by the peaks of the block that holds the frame up to the middle of its step, give or take
// half a step (2.9 ms). Steps keep the whole blocks (metersAtFrame).
const LevelMeters* metersShownAt(double frame);
// Where the listener is at the steady time steadyNs, in blocks since the pre-roll (the
// fraction is how far into one); negative during the pre-roll. An output without a queue
// is heard at the start of its newest block. NaN unless started.
double heardBlocks(std::int64_t steadyNs);
// Frames handed to the output since start, pre-roll included, that the listener has not
// heard by the steady time steadyNs; 0 unless started.
std::uint64_t unheardFrames(std::int64_t steadyNs);
// Releases the output and the instruments.
void stop();
// x * r / 32768 for the next 15-bit random value r: in [0, x).
double randomUpTo(double x);

// Chooses how start() makes its output; null restores the sound device (with its
// silent, paced fallback).
void setOutputFactory(AudioOutputFactory factory);
// Sound on or off, now and for every later start; off, the music keeps its pace and its
// meters, and the sound server is not used.
void setSoundOn(bool on);
bool soundOn();

// The volume of our own music, in dB against the mix's own level, now and for every
// later start; clamped to minVolumeDb..maxVolumeDb (NaN is 0). It is applied after the
// meters (the picture does not follow it) and before the limiter, which keeps every
// sample below -1 dBFS; at 0 dB the music goes out exactly as mixed. A change glides
// over 20 ms.
constexpr double minVolumeDb = -30.0, maxVolumeDb = 12.0, volumeStepDb = 3.0;
void setVolumeDb(double db);
double volumeDb();

// Every frame handed to the output, the pre-roll included, is handed to tap as well, as
// it went out; at stop the tap learns how many of them were never heard. Null for none.
// The tap outlives the music's starts and stops.
void setFrameTap(MusicTap* tap);

// The running state, read-only.
const RunningState& state();
// Puts the running state back to its program-start values (tests run many programs'
// worth of music in one process).
void resetState();

}  // namespace MusicGenerator
