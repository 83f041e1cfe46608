// The recording's writer thread and the ring it empties, on libFLAC's encoder. The
// encoder hands each finished frame (4096 samples here, a fifth of a second) to the disk at
// once, so a killed process leaves all but its last moments decodable. A write that fails
// (a full disk, a file size limit) cuts the file back to the last whole frame and writes
// the length of what is left into the header, so the file stays a valid stream.
#include "sound/RecordingWriter.h"
#include "common/StderrLines.h"

#include <pthread.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/FileSync.h"

namespace {

// The samples in a frame, as a fifth of a second.
constexpr unsigned frameSamples = 4096;
// Where the 36-bit sample count of the stream's first metadata block lies: after the
// stream's mark (4 bytes), the block's header (4) and 13 bytes of its body.
constexpr off_t totalSamplesAt = 4 + 4 + 13;
// A disk with less room than a second of music or so is full: a recording started there
// would end before its first frame, after a line that said it began.
constexpr unsigned long long leastRoomBytes = 128 * 1024;

bool writeAll(int fd, const unsigned char* data, std::size_t bytes, off_t at, std::int64_t room = -1)
{
    while (bytes > 0) {
        const std::size_t fits = room < 0 ? bytes : static_cast<std::size_t>(std::clamp<std::int64_t>(room - at, 0, bytes));
        const ssize_t n = fits > 0 ? pwrite(fd, data, fits, at) : (errno = ENOSPC, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        bytes -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

// Puts the number of samples into a finished stream's header, in place.
bool writeTotalSamples(int fd, std::int64_t samples)
{
    unsigned char field[5] = {};
    if (pread(fd, field, 1, totalSamplesAt) != 1)
        return false;
    const auto total = static_cast<std::uint64_t>(samples);
    field[0] = static_cast<unsigned char>((field[0] & 0xF0) | ((total >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        field[1 + i] = static_cast<unsigned char>(total >> (24 - 8 * i));
    return writeAll(fd, field, sizeof field, totalSamplesAt);
}

}  // namespace

std::unique_ptr<RecordingWriter> RecordingWriter::open(int fd, const std::string& name,
                                                       Options options)
{
    if (options.queueBlocks < 2)
        options.queueBlocks = 2;
    std::unique_ptr<RecordingWriter> writer(new RecordingWriter(fd, name, std::move(options)));
    struct statvfs disk {};
    if (fstatvfs(fd, &disk) == 0 &&
        static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < leastRoomBytes)
        writer->writeError_ = ENOSPC;
    FLAC__StreamEncoder* encoder = writer->writeError_ == 0 ? FLAC__stream_encoder_new() : nullptr;
    FLAC__StreamEncoderInitStatus status = FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR;
    if (encoder) {
        FLAC__stream_encoder_set_channels(encoder, 2);
        FLAC__stream_encoder_set_bits_per_sample(encoder, bitsPerSample);
        FLAC__stream_encoder_set_sample_rate(encoder, sampleRate);
        FLAC__stream_encoder_set_compression_level(encoder, 5);
        FLAC__stream_encoder_set_blocksize(encoder, frameSamples);
        // Writes the stream's header at once: a disk that is full fails here.
        status = FLAC__stream_encoder_init_stream(encoder, written, seek, tell, nullptr, writer.get());
    }
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        const char* why = writer->writeError_ != 0 ? std::strerror(writer->writeError_)
                          : encoder               ? FLAC__StreamEncoderInitStatusString[status]
                                                  : "out of memory";
        sayOnStderrf("Prismoth: cannot record to %s: %s", name.c_str(), why);
        if (encoder)
            FLAC__stream_encoder_delete(encoder);
        ::close(fd);
        unlink(name.c_str());
        errno = writer->writeError_ != 0 ? writer->writeError_ : EIO;
        return nullptr;
    }
    writer->encoder_ = encoder;
    writer->thread_ = std::thread([w = writer.get()] { w->run(); });
    return writer;
}

RecordingWriter::RecordingWriter(int fd, const std::string& name, Options options)
    : fd_(fd), name_(name), options_(std::move(options)), ring_(options_.queueBlocks)
{
}

RecordingWriter::~RecordingWriter()
{
    finish();
    if (thread_.joinable())
        thread_.join();
}

FLAC__StreamEncoderWriteStatus RecordingWriter::written(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                        size_t bytes, uint32_t samples, uint32_t, void* self)
{
    auto& w = *static_cast<RecordingWriter*>(self);
    if (!writeAll(w.fd_, buffer, bytes, w.position_, w.options_.roomBytes)) {
        w.writeError_ = errno;
        // What part of the frame reached the disk is no frame: the file ends after the last
        // whole one. A header being rewritten in place leaves the length as it was.
        if (w.position_ >= w.wholeBytes_)
            static_cast<void>(ftruncate(w.fd_, w.wholeBytes_));
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    w.position_ += static_cast<std::int64_t>(bytes);
    if (w.position_ > w.wholeBytes_) {
        w.wholeBytes_ = w.position_;
        w.wholeSamples_ += samples;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus RecordingWriter::seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self)
{
    static_cast<RecordingWriter*>(self)->position_ = static_cast<std::int64_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus RecordingWriter::tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self)
{
    *offset = static_cast<FLAC__uint64>(static_cast<RecordingWriter*>(self)->position_);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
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

bool RecordingWriter::writeBlock(const Block& block)
{
    // The mix may overshoot full scale; clip it as a player would rather than wrap.
    std::array<FLAC__int32, 2 * blockFrames> samples;
    for (int i = 0; i < 2 * block.frames; ++i) {
        const double v = std::isnan(block.samples[i]) ? 0.0 : block.samples[i];
        samples[i] = static_cast<FLAC__int32>(
            std::clamp(std::lrint(v * 8388608.0), -8388608L, 8388607L));
    }
    return FLAC__stream_encoder_process_interleaved(encoder_, samples.data(),
                                                    static_cast<unsigned>(block.frames));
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
            if (!writeBlock(block)) {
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
    close();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_.store(true, std::memory_order_release);
    }
    closedSignal_.notify_all();
}

void RecordingWriter::close()
{
    // The last part-frame, then the header rewritten with the length and the checksum;
    // after a failed write the encoder writes nothing more.
    const bool finished = FLAC__stream_encoder_finish(encoder_);
    FLAC__stream_encoder_delete(encoder_);
    encoder_ = nullptr;
    const bool failed = !finished || writeError_ != 0;
    const char* why = writeError_ != 0 ? std::strerror(writeError_) : "the encoder failed";
    if (failed && wholeSamples_ == 0) {
        sayOnStderrf("Prismoth: cannot write the recording %s (%s); nothing was recorded, "
                     "the file is removed", name_.c_str(), why);
        ::close(fd_);
        unlink(name_.c_str());
        syncFolderOf(name_);
        fd_ = -1;
        return;
    }
    bool kept = true;
    if (failed) {
        sayOnStderrf("Prismoth: cannot write the recording %s (%s); recording stopped, "
                     "the file holds the first %.2f s", name_.c_str(), why,
                     static_cast<double>(wholeSamples_) / sampleRate);
        // In place, within the header that is there: a full disk takes it. Where even
        // that fails, the header says the length is unknown, which players accept.
        kept = writeTotalSamples(fd_, wholeSamples_);
    }
    kept = syncFile(fd_) && kept;
    if (!kept && !failed)
        sayOnStderrf("Prismoth: the recording %s may not be whole on the disk: %s",
                     name_.c_str(), std::strerror(errno));
    ::close(fd_);
    fd_ = -1;
    syncFolderOf(name_);
}
