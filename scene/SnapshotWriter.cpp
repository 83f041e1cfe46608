// The snapshot writer's queue and its thread; the files themselves are SnapshotFile's.
#include "scene/SnapshotWriter.h"

#include <pthread.h>

#include <algorithm>
#include <new>
#include <system_error>

#include "common/StderrLines.h"
#include "common/UnfinishedFiles.h"
#include "scene/SnapshotFile.h"

// Queues frames for one background thread, which numbers, names and saves them. take reserves a
// place under the mutex, fills the pixels with the mutex released, then queues the frame and wakes
// run. The mutex guards the queue, reserved_, saving_, givenUp_ and savingName_; the counter and
// held_ are atomics because the save touches them with the mutex released. waitIdle and finishAll
// sleep on idle_ until nothing is queued, being saved or being filled.
SnapshotWriter::SnapshotWriter(std::atomic<int>& counter, Options options)
    : counter_(counter), options_(std::move(options))
{
}

SnapshotWriter::~SnapshotWriter()
{
    {
        // Set under the mutex, so run cannot test its wait condition, find it false and then miss
        // the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Not joinable when no frame ever started the thread, or when finishAll has already joined it.
    if (thread_.joinable())
        thread_.join();
}

bool SnapshotWriter::startThread()
{
    try {
        thread_ = std::thread([this] { run(); });
        return true;
    } catch (const std::system_error& e) {
        sayOnStderrf("Snapshot: cannot start writing it: %s; not taken", e.what());
        return false;
    }
}

bool SnapshotWriter::take(int width, int height, const std::function<void(unsigned char*)>& fill)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One frame waiting, one being saved and one being filled make 3, so the next take is
        // refused before it allocates anything.
        const int held = static_cast<int>(waiting_.size()) + (saving_ ? 1 : 0) + reserved_;
        if (held >= mostFrames) {
            sayOnStderrf("Snapshot: the disk is still busy with %d earlier snapshots; this one is not taken",
                         held);
            return false;
        }
        if (!thread_.joinable() && !startThread())
            return false;
        // Counted while it is filled outside the lock, so that the bound holds meanwhile.
        ++reserved_;
    }
    Frame frame;
    frame.width = width;
    frame.height = height;
    bool made = true;
    try {
        // The product is computed in size_t from its first factor on, so it does not overflow int;
        // 1920 x 1080 gives 6,220,800 bytes. Negative sizes count as 0.
        frame.rgb.resize(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0) * 3);
    } catch (const std::bad_alloc&) {
        made = false;
    }
    if (made)
        fill(frame.rgb.data());
    std::lock_guard<std::mutex> lock(mutex_);
    --reserved_;
    if (!made) {
        sayOnStderrf("Snapshot: out of memory for a %d x %d frame; not taken", width, height);
        return false;
    }
    waiting_.push_back(std::move(frame));
    wake_.notify_one();
    return true;
}

bool SnapshotWriter::waitIdle(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::max(bound, std::chrono::milliseconds(0)),
                          [this] { return waiting_.empty() && !saving_ && reserved_ == 0; });
}

bool SnapshotWriter::finishAll(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    const bool saved = idle_.wait_for(lock, std::max(bound, std::chrono::milliseconds(0)),
                                      [this] { return waiting_.empty() && !saving_ && reserved_ == 0; });
    if (saved) {
        // Idle, the thread ends at once.
        stopping_ = true;
        wake_.notify_all();
        // Joined with the mutex released, because run needs it to see stopping_ and return. The
        // move leaves thread_ empty, so a later take starts a new thread.
        std::thread ending = std::move(thread_);
        lock.unlock();
        if (ending.joinable())
            ending.join();
        lock.lock();
        stopping_ = false;
        return true;
    }
    const int later = static_cast<int>(waiting_.size());
    waiting_.clear();
    if (saving_) {
        // run checks this after beforeSave: a frame given up by then never gets a file.
        givenUp_ = true;
        // Once the process ends no one would ever finish it.
        removeUnfinished(held_.load());
        if (later == 0)
            sayOnStderrf("Snapshot: %s was not finished in time; not saved", savingName_.c_str());
        else
            sayOnStderrf("Snapshot: %s was not finished in time; neither it nor the %d after it are saved",
                         savingName_.c_str(), later);
    } else {
        // Not begun yet: they have no numbers.
        sayOnStderrf("Snapshot: %d %s not saved in time", later,
                     later == 1 ? "snapshot was" : "snapshots were");
    }
    return false;
}

void SnapshotWriter::run()
{
    pthread_setname_np(pthread_self(), "prismoth-snap");
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Stopping alone does not end the loop: while frames remain the wait returns at once, and
        // that is how the destructor gets the whole queue saved.
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty())
            return;
        Frame frame = std::move(waiting_.front());
        waiting_.pop_front();
        saving_ = true;
        givenUp_ = false;
        // Taken before anything can fail: a failed snapshot still uses up its number.
        int number = ++counter_;
        savingName_ = snapshotFileName(frame.width, frame.height, number);
        lock.unlock();
        if (options_.beforeSave)
            options_.beforeSave();
        lock.lock();
        if (!givenUp_) {
            lock.unlock();
            saveSnapshotPng(frame.width, frame.height, number, frame.rgb.data(), &held_);
            // Names taken by earlier runs were passed over; the count goes on from the one used.
            counter_ = number;
            // The swap frees the pixels, where clear would keep the capacity, and does so before
            // saving_ drops and lets another frame in.
            std::vector<unsigned char>().swap(frame.rgb);
            lock.lock();
        }
        saving_ = false;
        savingName_.clear();
        idle_.notify_all();
    }
}
