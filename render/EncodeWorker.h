// Encodes on a thread of its own while the drawing thread goes on: picture frames and
// stretches of sound are queued in the order they are made and written by one
// MediaWriter. A few frame buffers go round between the threads; when all are queued,
// handing in another waits, so the drawing never runs far ahead of the encoder.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/MediaWriter.h"

class EncodeWorker {
public:
    // Takes the open writer; starts the thread.
    EncodeWorker(MediaWriter& writer, std::size_t frameBytes, int buffers = 4);
    // Stops the thread, dropping whatever is still queued.
    ~EncodeWorker();
    EncodeWorker(const EncodeWorker&) = delete;
    EncodeWorker& operator=(const EncodeWorker&) = delete;

    // A buffer for the next frame, waited for while all are queued; null after a failure.
    std::uint8_t* frameBuffer();
    // Queues the buffer from frameBuffer(), filled.
    void queueFrame(std::uint8_t* buffer);
    void queueSound(std::vector<float> samples, long frames);
    // Waits for the queue to empty, then finishes the file; false with the writer's error.
    bool finish();
    // Whether writing has failed; the reason is the writer's error.
    bool failed() const;
    // Seconds the thread spent encoding, and waiting for work.
    double encodeSeconds() const;

private:
    struct Job {
        std::uint8_t* frame = nullptr;  // a frame, or else sound
        std::vector<float> samples;
        long frames = 0;
    };
    void run();

    MediaWriter& writer_;
    std::vector<std::vector<std::uint8_t>> buffers_;
    std::vector<std::uint8_t*> free_;
    std::deque<Job> jobs_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool busy_ = false;  // a job is being written
    bool failed_ = false;
    double encodeSeconds_ = 0.0;
    std::thread thread_;
};
