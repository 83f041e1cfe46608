// The real music, rendered from a fixed seed into memory at a chosen volume, for tests
// of what goes out: the frames as sent, and the meters each block showed.
#pragma once
#include <memory>
#include <vector>

#include "common/Random.h"
#include "sound/MusicGenerator.h"
#include "tests/sound/CapturingOutput.h"

struct RenderedMusic {
    std::vector<double> left, right;
    std::vector<LevelMeters> meters;  // the ring entry each block wrote
};

// `blocks` blocks after the pre-roll, from program-start state; `change` is called once
// after `changeAfter` blocks (to turn a knob while the music plays).
template <typename Change>
RenderedMusic renderMusic(double volumeDb, int blocks, int changeAfter, Change change)
{
    static CapturingOutput* capture = nullptr;
    MusicGenerator::resetState();
    seedRandom(1);
    MusicGenerator::setVolumeDb(volumeDb);
    MusicGenerator::setOutputFactory([]() -> std::unique_ptr<AudioOutput> {
        auto output = std::make_unique<CapturingOutput>();
        capture = output.get();
        return output;
    });
    const LevelMeters* shown = nullptr;
    MusicGenerator::start(shown);
    RenderedMusic music;
    for (int b = 0; b < blocks; ++b) {
        if (b == changeAfter)
            change();
        MusicGenerator::renderBlock(shown);
        const MusicGenerator::RunningState& state = MusicGenerator::state();
        music.meters.push_back(state.meterRing[(state.ringIndex + 2) % 3]);
    }
    music.left = capture->left;
    music.right = capture->right;
    MusicGenerator::stop();
    MusicGenerator::setOutputFactory(nullptr);
    MusicGenerator::setVolumeDb(0.0);
    capture = nullptr;
    return music;
}

inline RenderedMusic renderMusic(double volumeDb, int blocks)
{
    return renderMusic(volumeDb, blocks, -1, [] {});
}
