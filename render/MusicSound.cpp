// See MusicSound.h. Drives MusicGenerator through its output factory.
#include "render/MusicSound.h"

#include <cmath>
#include <memory>

#include "sound/MusicGenerator.h"

namespace {

// The history the meters are read from keeps 32 blocks; the sound runs this far ahead of
// the picture, enough for the last frames' meters and well inside what is kept.
constexpr long aheadFrames = 4 * MusicGenerator::blockFrames;

// Collects the generator's output in memory and hands it out by video time. The factory takes no
// argument, so CaptureOutput finds its MusicSound through this pointer, which is set before the
// generator starts and cleared after it stops. For each moment prepare() comes first, so that the
// sound and the meter history exist when takeSound() and momentAt() ask for them.
MusicSound* current = nullptr;

class CaptureOutput : public AudioOutput {
public:
    void tickFrame(const double frame[2]) override { current->add(frame); }
};

std::unique_ptr<AudioOutput> makeCapture()
{
    return std::make_unique<CaptureOutput>();
}

long framesAt(double seconds, int rate)
{
    return std::lround(seconds * rate);
}

}  // namespace

MusicSound::MusicSound()
{
    current = this;
    MusicGenerator::setOutputFactory(makeCapture);
    MusicGenerator::start(generatorMeters_);
}

MusicSound::~MusicSound()
{
    MusicGenerator::stop();
    MusicGenerator::setOutputFactory(nullptr);
    current = nullptr;
}

void MusicSound::add(const double frame[2])
{
    made_.push_back(static_cast<float>(frame[0]));
    made_.push_back(static_cast<float>(frame[1]));
}

bool MusicSound::prepare(double seconds, std::string&)
{
    const long wanted = framesAt(seconds, rate()) + aheadFrames;
    // Taken and waiting frames together are all that was made, so the target counts from the start
    // of the sound.
    while (taken_ + static_cast<long>(made_.size() / 2) < wanted)
        MusicGenerator::renderBlock(generatorMeters_);
    return true;
}

FrameMoment MusicSound::momentAt(double seconds)
{
    const double frame = seconds * rate();
    FrameMoment moment;
    moment.now = seconds;
    // Negative until the pre-roll has passed; step 0 below is the frame where it ends.
    moment.heardBlocks = (frame - MusicGenerator::preRollFrames) / MusicGenerator::blockFrames;
    moment.meters = MusicGenerator::metersShownAt(frame);
    moment.stepMeters = [](long step) {
        return MusicGenerator::metersAtFrame(MusicGenerator::preRollFrames +
                                             static_cast<double>(step) * MusicGenerator::blockFrames);
    };
    return moment;
}

long MusicSound::takeSound(double seconds, std::vector<float>& out)
{
    const long available = static_cast<long>(made_.size() / 2);
    // Counting from the start keeps rounding from adding up: at 24 pictures a second each lasts
    // 918.75 frames, and four takes give 3675, not 4 * 919 = 3676.
    long frames = framesAt(seconds, rate()) - taken_;
    if (frames > available)
        frames = available;
    // Here `out` keeps its old contents, so callers must go by the returned count.
    if (frames <= 0)
        return 0;
    // Two floats make one stereo frame.
    out.assign(made_.begin(), made_.begin() + 2 * frames);
    made_.erase(made_.begin(), made_.begin() + 2 * frames);
    taken_ += frames;
    return frames;
}
