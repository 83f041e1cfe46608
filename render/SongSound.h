// A song as a video's sound: its own samples go into the file as they are, and the
// picture follows it through the listen analysis, fed the song as mono at 22050 Hz.
// In a file nothing stands between picture and sound, so nothing is looked ahead for or
// made up: a frame shows the newest reading that ended by the middle of its own time on
// screen, never one of the song past its time. So a sound starts to show in the frame
// whose start is nearest to it (or, in the last hop, 5.8 ms, before a frame's middle, in
// the next one), and the picture is in step on average at any frame rate; the reading
// at the end of a frame's time would put the picture half a frame ahead on average, the
// one at its start half a frame and more behind. A swarm step takes the reading that
// ended by the step's own moment.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "listen/ListenAnalyser.h"
#include "render/SongReader.h"
#include "render/SoundSource.h"

struct SwrContext;

class SongSound : public SoundSource {
public:
    // For a video of `fps` frames a second.
    explicit SongSound(double fps);
    ~SongSound() override;
    SongSound(const SongSound&) = delete;
    SongSound& operator=(const SongSound&) = delete;

    // Reads the song through once; false with the reason.
    bool open(const std::string& path, std::string& error);
    // The song's length.
    double seconds() const;

    int rate() const override { return reader_.rate(); }
    int channels() const override { return reader_.channels(); }
    bool prepare(double seconds, std::string& error) override;
    FrameMoment momentAt(double seconds) override;
    long takeSound(double seconds, std::vector<float>& out) override;

private:
    // Reads and analyses the next chunk; false at the end.
    bool readChunk(std::string& error);
    void analyse(const float* samples, long frames, std::string& error);
    // The newest reading that ended at or before `frame` (22050 Hz); null before the first.
    const LevelMeters* readingAt(double frame) const;

    const double halfFrame_;  // half a frame, in frames at 22050 Hz
    SongReader reader_;
    SwrContext* toMono_ = nullptr;
    std::unique_ptr<ListenAnalyser> analyser_;
    std::deque<ListenReading> readings_;
    std::vector<float> chunk_, mono_;
    std::vector<float> pending_;   // the song's own samples, read and not yet taken
    std::int64_t taken_ = 0;       // frames taken before pending_'s first
    std::int64_t read_ = 0;        // frames read
    bool ended_ = false;
};
