// Recording the music as it was heard: every frame the music generator hands to its
// output also comes here (MusicGenerator::setFrameTap), and while recording it goes to a
// FLAC file of its own. The music is made ahead of the ear (the output's lead and the
// server's buffer), so the last seconds sent are kept: a recording starts with the frame
// heard at the moment it is started, follows the ear, and ends with the frame heard at
// the moment it is stopped, which is made already. All calls come from the drawing
// thread, and none of them waits on the disk; files still being written when recording
// stops are finished by their writer threads and only waited for, with a bound, at the
// end of the program.
#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "sound/MusicTap.h"
#include "sound/RecordingWriter.h"

class MusicRecorder : public MusicTap {
public:
    // The frames kept of what was sent: more than the output ever holds unheard (its
    // queue takes 3 s at most) with the server's buffer behind it.
    static constexpr std::int64_t historyFrames = 4 * RecordingWriter::sampleRate;

    // Files go into directory ("." for the working directory).
    explicit MusicRecorder(std::string directory = ".");
    // Ends the program's recordings: stop(), then finishAll with a bound of ten seconds.
    ~MusicRecorder() override;

    // Starts a new file, named for the moment `when`, with the frame heard now, and says
    // so in one line; false after one line when it cannot (or when recording is not
    // possible at all).
    bool start(std::time_t when);
    bool start() { return start(std::time(nullptr)); }
    // Stops after the frame heard now, saying in one line how much the file holds. Does
    // nothing unless recording.
    void stop();
    // R: stop when recording, else start.
    void toggle();
    // True while frames go to a file. A write that failed, or a disk that fell a whole
    // ring behind, ends the recording on the next frame.
    bool recording();
    // Takes a frame of the music as sent; recorded once heard, while recording.
    void tickFrame(const double frame[2]) override;
    // The newest `frames` frames taken will never be heard: the file leaves them out.
    void dropUnheard(std::uint64_t frames) override;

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
    // Why the latest start failed, in a few words for the screen.
    const std::string& whyNot() const { return whyNot_; }

private:
    // The index of the frame heard now, among the frames taken.
    std::int64_t heardIndex() const;
    // Hands the file the kept frames up to `end`; false when the recording ended there.
    bool writeUpTo(std::int64_t end);
    void retire(const char* why);
    void releaseFinished();

    std::string directory_;
    std::string unavailable_;
    RecordingWriter::Options options_;
    std::unique_ptr<RecordingWriter> current_;
    std::vector<std::unique_ptr<RecordingWriter>> finishing_;
    std::string lastName_;
    std::string whyNot_;
    // The last historyFrames frames taken, interleaved, by index modulo historyFrames.
    std::vector<double> history_;
    // Frames taken since construction, and the next one the file is to get.
    std::int64_t taken_ = 0;
    std::int64_t next_ = 0;
};
