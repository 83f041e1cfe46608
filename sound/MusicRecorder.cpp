// The recorder's bookkeeping: which file is written now, and the files still closing.
#include "sound/MusicRecorder.h"
#include "common/StderrLines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>

#include "sound/MusicGenerator.h"
#include "sound/RecordingFile.h"
#include "soundserver/SharedClock.h"

MusicRecorder::MusicRecorder(std::string directory)
    : directory_(std::move(directory)), history_(2 * historyFrames, 0.0)
{
}

MusicRecorder::~MusicRecorder()
{
    stop();
    finishAll(std::chrono::seconds(10));
}

bool MusicRecorder::start(std::time_t when)
{
    if (current_)
        return true;
    if (!unavailable_.empty()) {
        sayOnStderrf("Prismoth: nothing to record: %s", unavailable_.c_str());
        whyNot_ = "nothing to record";
        return false;
    }
    // The frame heard at the key, before the file's opening takes its time.
    const std::int64_t heard = heardIndex();
    releaseFinished();
    std::string name;
    const int fd = createRecordingFile(directory_, when, name);
    if (fd < 0) {
        whyNot_ = std::string("cannot record: ") + std::strerror(errno);
        return false;
    }
    current_ = RecordingWriter::open(fd, name, options_);
    if (!current_) {
        whyNot_ = std::string("cannot record: ") + std::strerror(errno);
        return false;
    }
    next_ = std::max<std::int64_t>(heard, taken_ - historyFrames);
    lastName_ = name;
    sayOnStderrf("Prismoth: recording the music to %s", name.c_str());
    return true;
}

void MusicRecorder::stop()
{
    if (!current_ || !writeUpTo(heardIndex()))
        return;
    const std::int64_t frames = current_->framesTaken();
    sayOnStderrf("Prismoth: recording stopped; %s holds %lld frames (%.2f s)",
                 current_->name().c_str(), static_cast<long long>(frames),
                 static_cast<double>(frames) / RecordingWriter::sampleRate);
    retire(nullptr);
}

void MusicRecorder::toggle()
{
    if (recording())
        stop();
    else
        start();
}

bool MusicRecorder::recording()
{
    // The writer has said why on stderr; the file keeps what reached it.
    if (current_ && current_->failed())
        retire(nullptr);
    return current_ != nullptr;
}

void MusicRecorder::tickFrame(const double frame[2])
{
    // An ear this far behind would lose the oldest frame kept; the file takes it now.
    if (current_ && next_ <= taken_ - historyFrames)
        writeUpTo(taken_ - historyFrames + 1);
    double* slot = &history_[2 * (taken_ % historyFrames)];
    slot[0] = frame[0];
    slot[1] = frame[1];
    ++taken_;
    // The file follows the ear a block at a time.
    if (current_ && taken_ % RecordingWriter::blockFrames == 0)
        writeUpTo(heardIndex());
}

void MusicRecorder::dropUnheard(std::uint64_t frames)
{
    if (!current_)
        return;
    const std::int64_t unheard = std::min<std::int64_t>(static_cast<std::int64_t>(frames), taken_);
    if (writeUpTo(taken_ - unheard))
        next_ = taken_;
}

std::int64_t MusicRecorder::heardIndex() const
{
    const std::uint64_t unheard = MusicGenerator::unheardFrames(steadyNowNs());
    return taken_ - std::min<std::int64_t>(static_cast<std::int64_t>(unheard), taken_);
}

bool MusicRecorder::writeUpTo(std::int64_t end)
{
    for (; next_ < end; ++next_) {
        if (current_->push(&history_[2 * (next_ % historyFrames)]))
            continue;
        if (current_->failed()) {
            retire(nullptr);
            return false;
        }
        // The disk has not taken a block for a whole ring's worth of music. Leaving a
        // hole would pass off a cut as the music, so the recording ends here, whole up
        // to now.
        char why[160];
        std::snprintf(why, sizeof why,
                      "the disk fell %.1f s of music behind; recording stopped, the file holds "
                      "the music up to here",
                      static_cast<double>(options_.queueBlocks) * RecordingWriter::blockFrames /
                          RecordingWriter::sampleRate);
        retire(why);
        return false;
    }
    return true;
}

void MusicRecorder::retire(const char* why)
{
    if (why)
        sayOnStderrf("Prismoth: %s: %s", current_->name().c_str(), why);
    current_->finish();
    finishing_.push_back(std::move(current_));
    releaseFinished();
}

void MusicRecorder::releaseFinished()
{
    // Joining a writer that has closed its file is immediate.
    for (auto it = finishing_.begin(); it != finishing_.end();) {
        if ((*it)->finished())
            it = finishing_.erase(it);
        else
            ++it;
    }
}

bool MusicRecorder::finishAll(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool all = true;
    for (auto& writer : finishing_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (!writer->waitFinished(std::max(left, std::chrono::milliseconds(0)))) {
            sayOnStderrf("Prismoth: the recording %s was not finished in time; "
                         "it holds what reached the disk",
                         writer->name().c_str());
            // Its thread may be stuck in the kernel for good; joining it would hang the
            // end of the program, so the writer is left to go with the process.
            static_cast<void>(writer.release());
            all = false;
        }
    }
    finishing_.erase(std::remove(finishing_.begin(), finishing_.end(), nullptr), finishing_.end());
    releaseFinished();
    return all;
}
