// One recording's file, written as FLAC by a thread of its own. The drawing thread hands
// over frames without ever waiting: they go into a fixed ring of blocks that the writer
// thread empties onto the disk. When the ring is full the disk has fallen a whole ring
// behind; push refuses the frame and the owner stops the recording there, so the file
// never has a hole in it. The file is FLAC, made whole up to its last whole frame however
// the writing ends: a full disk cuts it back to that frame and gives it the length.
#pragma once
#include <FLAC/stream_encoder.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RecordingWriter {
public:
    static constexpr int sampleRate = 22050;
    static constexpr int blockFrames = 1024;
    // 256 blocks: 11.9 s of music, 4 MiB, allocated when the recording starts.
    static constexpr int defaultQueueBlocks = 256;
    // 24-bit samples: the mix is rendered in double, and quiet passages keep their detail.
    static constexpr int bitsPerSample = 24;

    struct Options {
        int queueBlocks = defaultQueueBlocks;
        // Runs on the writer thread before each block goes to the disk; tests stall it.
        std::function<void()> beforeWrite;
        // Where not negative, the disk takes this many bytes of the file and then is full:
        // tests fill it part-way through a header or a frame.
        std::int64_t roomBytes = -1;
    };

    // Takes over fd (a new, empty file called name, made by us) and starts the thread;
    // null after one line on stderr, with fd closed, the file removed again and errno
    // saying why.
    static std::unique_ptr<RecordingWriter> open(int fd, const std::string& name, Options options);
    static std::unique_ptr<RecordingWriter> open(int fd, const std::string& name)
    {
        return open(fd, name, Options{});
    }
    // Finishes and waits for the thread: only once finished(), or when ending anyway.
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Drawing side. Takes one frame; false, taking nothing, when the ring is full or the
    // writer has failed.
    bool push(const double frame[2]);
    // Hands over the part-filled block and tells the thread to close the file once the
    // ring is empty. Does not wait.
    void finish();
    // Frames taken by push.
    std::int64_t framesTaken() const { return taken_; }
    // True once a write failed; the thread has said so on stderr.
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // True once the file is closed.
    bool finished() const { return closed_.load(std::memory_order_acquire); }
    // Waits up to bound for the file to be closed; true when it is.
    bool waitFinished(std::chrono::milliseconds bound);
    const std::string& name() const { return name_; }

private:
    struct Block {
        std::array<double, 2 * blockFrames> samples;
        int frames = 0;
    };

    RecordingWriter(int fd, const std::string& name, Options options);
    void run();
    void handOver();
    bool writeBlock(const Block& block);
    // Closes the file: its length in the header, on the disk, and its name in the folder.
    void close();
    // The encoder's output, one metadata block or one whole frame a call.
    static FLAC__StreamEncoderWriteStatus written(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                 size_t bytes, uint32_t samples, uint32_t frame,
                                                 void* self);
    static FLAC__StreamEncoderSeekStatus seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* self);
    static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* self);

    int fd_;
    FLAC__StreamEncoder* encoder_ = nullptr;
    // The end of the last whole frame on the disk, and the samples up to there.
    std::int64_t wholeBytes_ = 0;
    std::int64_t wholeSamples_ = 0;
    std::int64_t position_ = 0;  // where the encoder writes next
    // The errno of the write that failed, 0 while none has.
    int writeError_ = 0;
    std::string name_;
    Options options_;
    std::vector<Block> ring_;
    // Blocks handed over by the drawing side, and blocks written by the thread.
    std::atomic<std::uint64_t> head_{0};
    std::atomic<std::uint64_t> tail_{0};
    std::atomic<bool> finishing_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> closed_{false};
    std::int64_t taken_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable closedSignal_;
    std::thread thread_;
};
