// Lines for stderr that the caller never waits for. A line goes out at once when the
// descriptor takes it without waiting (a file always does), in order with what was
// written before; what it cannot take yet waits in a bounded buffer that a thread of
// its own writes as room comes. A reader that does not keep up (a pipe nobody reads, a
// terminal held with Ctrl+S) costs lines, never time: those that did not fit are counted
// and said once there is room again ("… N lines dropped").
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

class LineOutlet {
public:
    // Writes to fd, holding at most capacityBytes not yet written.
    LineOutlet(int fd, std::size_t capacityBytes);
    // Waits for the writer: give it a reader first, or it may wait for ever.
    ~LineOutlet();
    LineOutlet(const LineOutlet&) = delete;
    LineOutlet& operator=(const LineOutlet&) = delete;

    // Queues one line (without its newline); a longer one is cut to lineBytes, on a
    // character's edge, with "…". Never waits on the descriptor.
    void say(const std::string& line);
    // Waits up to `bound` for everything said to be written; false when it was not.
    bool drain(std::chrono::milliseconds bound);

    static constexpr std::size_t lineBytes = 1024;

private:
    void run();
    // Writes what the descriptor takes of the buffer now; true once it is empty.
    bool writeWaiting();
    // A write of at most n bytes that never waits: the count written, or -1 and errno.
    long writeNow(const char* data, std::size_t n);
    // The descriptor to wait on for room.
    int pollable();
    void owned(std::string& into);

    const int fd_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::string waiting_;
    unsigned long long dropped_ = 0;
    bool stopping_ = false;
    // fd_ opened once more without waiting, for a pipe or a terminal: another open file
    // description, so that the flag leaves the shell's and the other writers' alone.
    int ownFd_ = -1;
    unsigned long long ownDevice_ = 0, ownInode_ = 0;
    std::thread thread_;
};

// The program's stderr through one LineOutlet, for whatever a frame may print. It lives
// to the end of the process (a writer stuck on a full pipe must not hold the exit); what
// is still queued then gets a short bound to go out.
void sayOnStderr(const std::string& line);
// As printf, one line without its newline.
void sayOnStderrf(const char* format, ...) __attribute__((format(printf, 1, 2)));
