// The recorder's bookkeeping: which file is written now, and the files still closing.
#include "sound/MusicRecorder.h"

#include <algorithm>
#include <cstdio>

#include "sound/RecordingFile.h"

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
        std::fprintf(stderr, "Prismoth: nothing to record: %s\n", unavailable_.c_str());
        return false;
    }
    releaseFinished();
    std::string name;
    const int fd = createRecordingFile(directory_, when, name);
    if (fd < 0)
        return false;
    current_ = RecordingWriter::open(fd, name, options_);
    if (!current_)
        return false;
    lastName_ = name;
    std::fprintf(stderr, "Prismoth: recording the music to %s\n", name.c_str());
    return true;
}

void MusicRecorder::stop()
{
    if (!current_)
        return;
    const std::int64_t frames = current_->framesTaken();
    std::fprintf(stderr, "Prismoth: recording stopped; %s holds %lld frames (%.2f s)\n",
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
    if (!current_ || current_->push(frame))
        return;
    if (current_->failed()) {
        retire(nullptr);
        return;
    }
    // The disk has not taken a block for a whole ring's worth of music. Leaving a hole
    // would pass off a cut as the music, so the recording ends here, whole up to now.
    char why[160];
    std::snprintf(why, sizeof why,
                  "the disk fell %.1f s of music behind; recording stopped, the file holds "
                  "the music up to here",
                  static_cast<double>(options_.queueBlocks) * RecordingWriter::blockFrames /
                      RecordingWriter::sampleRate);
    retire(why);
}

void MusicRecorder::retire(const char* why)
{
    if (why)
        std::fprintf(stderr, "Prismoth: %s: %s\n", current_->name().c_str(), why);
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
            std::fprintf(stderr, "Prismoth: the recording %s was not finished in time; "
                                 "it holds what reached the disk\n",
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
