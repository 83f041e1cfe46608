// Lines for stderr that the caller never waits for. They go to a bounded buffer, and a
// thread of their own writes them as the descriptor takes them: a reader that does not
// keep up (a pipe nobody reads, a terminal held with Ctrl+S) costs lines, never time.
// Lines that did not fit are counted and said once there is room again
// ("… N lines dropped").
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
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
    void queue(std::string text);

    const int fd_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable drained_;
    std::deque<std::string> lines_;
    std::size_t queuedBytes_ = 0;
    unsigned long long dropped_ = 0;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// The program's stderr through one LineOutlet, for whatever a frame may print. It lives
// to the end of the process (a writer stuck on a full pipe must not hold the exit); what
// is still queued then gets a short bound to go out.
void sayOnStderr(const std::string& line);
// As printf, one line without its newline.
void sayOnStderrf(const char* format, ...) __attribute__((format(printf, 1, 2)));
