// Snapshots saved by a thread of their own, one after another in the order they were
// taken, so that the frame a snapshot is read from never waits on the disk: compressing a
// full-screen frame takes a while, and a slow disk may hold its fsync for seconds. The
// frames wait in a short queue; while a stuck disk keeps it full, a new snapshot is not
// taken, and one line says so.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SnapshotWriter {
public:
    // Frames held at most, the one being saved among them: each is a whole frame (6 MB at
    // 1920 x 1080), and a disk that holds up one snapshot will hold up the next as well.
    static constexpr int mostFrames = 3;

    struct Options {
        // Runs on the writer thread once each snapshot has its number, just before it is
        // saved; tests stall it there.
        std::function<void()> beforeSave;
    };

    // Numbers the snapshots on from counter: each takes the next number when its turn
    // comes, and the counter goes on from the number its file took.
    explicit SnapshotWriter(std::atomic<int>& counter, Options options = {});
    // Saves what is still queued, then ends the thread: only for a disk that answers.
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    // Queues a width x height frame that fill puts in place, on the calling thread, as RGB
    // rows tightly packed with the bottom row first. With mostFrames held already, says so
    // in one line and takes nothing (fill is not called); false then.
    bool take(int width, int height, const std::function<void(unsigned char*)>& fill);
    // Waits up to bound until every frame taken is saved or has failed; true when so.
    bool waitIdle(std::chrono::milliseconds bound);
    // The end of a run: waits up to bound for what was taken. What is not saved by then
    // is given up with one line, the passing file of the one being written removed, and
    // the thread, which may be stuck in the kernel, is left to go with the process. True
    // when everything was saved or had failed in time.
    bool finishAll(std::chrono::milliseconds bound);

private:
    struct Frame {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
    };

    void run();
    bool startThread();

    std::atomic<int>& counter_;
    Options options_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Frame> waiting_;
    // Frames being read in for take, not queued yet.
    int reserved_ = 0;
    // The frame the thread has taken out of the queue, until it is done with it.
    bool saving_ = false;
    // The name it was first given, and whether the end of the run has given it up.
    std::string savingName_;
    bool givenUp_ = false;
    // The passing file's handle among the unfinished files while it is there.
    std::atomic<int> held_{-1};
    bool stopping_ = false;
    std::thread thread_;
};
