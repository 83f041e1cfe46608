// See EncodeWorker.h.
#include "render/EncodeWorker.h"

#include <chrono>

// Passes jobs from the calling thread to one worker thread through a queue guarded by a mutex. A
// frame buffer travels from free_ to the caller, into a job and back to free_ once run() is done
// with it; sound jobs own their samples and are not limited in number. The first failed write sets
// failed_ for good, after which run() discards jobs unwritten.
EncodeWorker::EncodeWorker(MediaWriter& writer, std::size_t frameBytes, int buffers) : writer_(writer)
{
    buffers_.resize(static_cast<std::size_t>(buffers));
    for (auto& buffer : buffers_) {
        buffer.resize(frameBytes);
        // These pointers stay valid because buffers_ is not resized again.
        free_.push_back(buffer.data());
    }
    thread_ = std::thread([this] { run(); });
}

EncodeWorker::~EncodeWorker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

std::uint8_t* EncodeWorker::frameBuffer()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !free_.empty() || failed_; });
    if (failed_)
        return nullptr;
    std::uint8_t* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void EncodeWorker::queueFrame(std::uint8_t* buffer)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Job job;
        job.frame = buffer;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void EncodeWorker::queueSound(std::vector<float> samples, long frames)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Job job;
        job.samples = std::move(samples);
        job.frames = frames;
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

bool EncodeWorker::finish()
{
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A failure also ends the wait; run() then empties the queue without writing before it
        // returns.
        changed_.wait(lock, [this] { return (jobs_.empty() && !busy_) || failed_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Leaves a joinable thread behind, so that the destructor's join still works after finish().
    thread_ = std::thread([] {});
    return !failed_ && writer_.finish();
}

bool EncodeWorker::failed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

double EncodeWorker::encodeSeconds() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return encodeSeconds_;
}

void EncodeWorker::run()
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Stopping alone does not end the thread: jobs still queued are taken first.
        changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // Counted until written, so finish() waits for it.
        busy_ = true;
        lock.unlock();
        const Clock::time_point start = Clock::now();
        bool ok = true;
        // Read without the lock, which is sound because only this thread sets failed_.
        if (!failed_)
            ok = job.frame ? writer_.writeFrame(job.frame) : writer_.writeSound(job.samples.data(), job.frames);
        const double spent = std::chrono::duration<double>(Clock::now() - start).count();
        lock.lock();
        busy_ = false;
        encodeSeconds_ += spent;
        if (!ok)
            failed_ = true;
        if (job.frame)
            free_.push_back(job.frame);
        // Callers waiting for a buffer or for the end share this condition with the worker, so all
        // are woken and each checks its own predicate.
        changed_.notify_all();
    }
}
