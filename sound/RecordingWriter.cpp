// The recording's writer thread and the ring it empties, on libsndfile's FLAC encoder.
// The encoder hands each finished FLAC frame (4096 samples here, a fifth of a second) to
// write(2) at once, so a killed process leaves all but its last moments decodable.
#include "sound/RecordingWriter.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>

std::unique_ptr<RecordingWriter> RecordingWriter::open(int fd, const std::string& name,
                                                       Options options)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = format;
    // SF_TRUE: libsndfile closes the descriptor with the file.
    SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (!file) {
        std::fprintf(stderr, "Prismoth: cannot record to %s: %s\n", name.c_str(),
                     sf_strerror(nullptr));
        close(fd);
        unlink(name.c_str());
        return nullptr;
    }
    // The mix may overshoot full scale; clip it as a player would rather than wrap.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (options.queueBlocks < 2)
        options.queueBlocks = 2;
    return std::unique_ptr<RecordingWriter>(new RecordingWriter(file, name, std::move(options)));
}

RecordingWriter::RecordingWriter(SNDFILE* file, const std::string& name, Options options)
    : file_(file), name_(name), options_(std::move(options)), ring_(options_.queueBlocks)
{
    thread_ = std::thread([this] { run(); });
}

RecordingWriter::~RecordingWriter()
{
    finish();
    if (thread_.joinable())
        thread_.join();
}

bool RecordingWriter::push(const double frame[2])
{
    if (finishing_.load(std::memory_order_relaxed) || failed_.load(std::memory_order_relaxed))
        return false;
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    // The block being filled is ring_[head]; it may only be filled once written out.
    if (head - tail_.load(std::memory_order_acquire) >= ring_.size())
        return false;
    Block& block = ring_[head % ring_.size()];
    block.samples[2 * block.frames] = frame[0];
    block.samples[2 * block.frames + 1] = frame[1];
    ++taken_;
    if (++block.frames == blockFrames)
        handOver();
    return true;
}

void RecordingWriter::handOver()
{
    head_.fetch_add(1, std::memory_order_release);
    // Without the lock: a wake-up lost to the race costs the thread one timed wait.
    wake_.notify_one();
}

void RecordingWriter::finish()
{
    if (finishing_.load(std::memory_order_relaxed))
        return;
    const std::uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) < ring_.size() &&
        ring_[head % ring_.size()].frames > 0)
        handOver();
    finishing_.store(true, std::memory_order_release);
    wake_.notify_one();
}

bool RecordingWriter::waitFinished(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return closedSignal_.wait_for(lock, bound, [this] { return finished(); });
}

void RecordingWriter::run()
{
    pthread_setname_np(pthread_self(), "prismoth-record");
    std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    for (;;) {
        const bool finishing = finishing_.load(std::memory_order_acquire);
        const std::uint64_t head = head_.load(std::memory_order_acquire);
        while (tail < head) {
            Block& block = ring_[tail % ring_.size()];
            if (options_.beforeWrite)
                options_.beforeWrite();
            const sf_count_t written = sf_writef_double(file_, block.samples.data(), block.frames);
            if (written != block.frames) {
                std::fprintf(stderr,
                             "Prismoth: cannot write the recording %s (%s); recording stopped, "
                             "the file holds what was written\n",
                             name_.c_str(), sf_strerror(file_));
                failed_.store(true, std::memory_order_release);
                break;
            }
            block.frames = 0;
            tail_.store(++tail, std::memory_order_release);
        }
        if (failed_.load(std::memory_order_relaxed) || (finishing && tail == head))
            break;
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(50), [&] {
            return head_.load(std::memory_order_acquire) != tail ||
                   finishing_.load(std::memory_order_acquire);
        });
    }
    // Rewrites the header with the length; after a failed write it may fail as well, and
    // what reached the disk stays decodable.
    sf_close(file_);
    file_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.store(true, std::memory_order_release);
    }
    closedSignal_.notify_all();
}
