// Recording the music as it is rendered: every frame the music generator hands to its
// output also comes here (MusicGenerator::setFrameTap), and while recording it goes to a
// FLAC file of its own. All calls come from the drawing thread, and none of them waits
// on the disk; files still being written when recording stops are finished by their
// writer threads and only waited for, with a bound, at the end of the program.
#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "soundserver/AudioOutput.h"
#include "sound/RecordingWriter.h"

class MusicRecorder : public AudioOutput {
public:
    // Files go into directory ("." for the working directory).
    explicit MusicRecorder(std::string directory = ".") : directory_(std::move(directory)) {}
    // Ends the program's recordings: stop(), then finishAll with a bound of ten seconds.
    ~MusicRecorder() override;

    // Starts a new file, named for the moment `when`, and says so in one line; false
    // after one line when it cannot (or when recording is not possible at all).
    bool start(std::time_t when);
    bool start() { return start(std::time(nullptr)); }
    // Stops, saying in one line how much the file holds. Does nothing unless recording.
    void stop();
    // R: stop when recording, else start.
    void toggle();
    // True while frames go to a file. A write that failed, or a disk that fell a whole
    // ring behind, ends the recording on the next frame.
    bool recording();
    // Takes a frame of the music; recorded while recording.
    void tickFrame(const double frame[2]) override;

    // When there is nothing of ours to record (the music is someone else's), start only
    // says why, in one line; empty restores recording.
    void setUnavailable(std::string why) { unavailable_ = std::move(why); }
    // Options for the writers of later recordings (tests stall them, shrink their ring).
    void setWriterOptions(RecordingWriter::Options options) { options_ = std::move(options); }

    // Waits up to bound, in all, for the files still being written; false, after one
    // line for each, when some were not finished in time.
    bool finishAll(std::chrono::milliseconds bound);
    // Name of the current or last recording; empty before the first.
    const std::string& lastName() const { return lastName_; }

private:
    void retire(const char* why);
    void releaseFinished();

    std::string directory_;
    std::string unavailable_;
    RecordingWriter::Options options_;
    std::unique_ptr<RecordingWriter> current_;
    std::vector<std::unique_ptr<RecordingWriter>> finishing_;
    std::string lastName_;
};
