#include "common/StderrLines.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

const std::string ellipsis = "\u2026";

// Cuts text to at most `bytes`, "…" included, never inside a UTF-8 sequence.
std::string cutLine(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes - ellipsis.size();
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + ellipsis;
}

std::string droppedLine(unsigned long long count)
{
    return "Prismoth: " + ellipsis + " " + std::to_string(count) + (count == 1 ? " line" : " lines") +
           " dropped\n";
}

// Writes all of text, waiting as long as the descriptor needs, unless it takes no more at
// all (closed, or no reader any more).
void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

constexpr std::size_t stderrCapacity = 64 * 1024;
constexpr auto exitBound = std::chrono::milliseconds(300);

LineOutlet* programOutlet = nullptr;
std::once_flag programOnce;

void drainAtExit()
{
    programOutlet->drain(exitBound);
}

LineOutlet& stderrOutlet()
{
    std::call_once(programOnce, [] {
        // Never deleted: its thread may sit in a write that never ends.
        programOutlet = new LineOutlet(STDERR_FILENO, stderrCapacity);
        std::atexit(drainAtExit);
    });
    return *programOutlet;
}

}  // namespace

LineOutlet::LineOutlet(int fd, std::size_t capacityBytes)
    : fd_(fd), capacity_(capacityBytes), thread_([this] { run(); })
{
}

LineOutlet::~LineOutlet()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void LineOutlet::say(const std::string& line)
{
    std::string text = cutLine(line, lineBytes) + "\n";
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (dropped_ > 0) {
            std::string notice = droppedLine(dropped_);
            if (queuedBytes_ + notice.size() + text.size() > capacity_) {
                ++dropped_;
                return;
            }
            dropped_ = 0;
            queue(std::move(notice));
        } else if (queuedBytes_ + text.size() > capacity_) {
            ++dropped_;
            return;
        }
        queue(std::move(text));
    }
    wake_.notify_one();
}

void LineOutlet::queue(std::string text)
{
    queuedBytes_ += text.size();
    lines_.push_back(std::move(text));
}

bool LineOutlet::drain(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (dropped_ > 0 && queuedBytes_ + droppedLine(dropped_).size() <= capacity_) {
        queue(droppedLine(dropped_));
        dropped_ = 0;
        wake_.notify_one();
    }
    return drained_.wait_for(lock, bound, [this] { return lines_.empty() && !writing_; });
}

void LineOutlet::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !lines_.empty(); });
        if (lines_.empty())
            return;
        std::string batch;
        while (!lines_.empty()) {
            batch += lines_.front();
            lines_.pop_front();
        }
        writing_ = true;
        lock.unlock();
        // A descriptor that takes nothing more (closed) loses the lines, as stdio would.
        writeAll(fd_, batch);
        lock.lock();
        writing_ = false;
        queuedBytes_ -= batch.size();
        // Room again: the lines lost meanwhile are owned up to where they went missing.
        if (dropped_ > 0 && lines_.empty()) {
            queue(droppedLine(dropped_));
            dropped_ = 0;
        }
        if (lines_.empty())
            drained_.notify_all();
    }
}

void sayOnStderr(const std::string& line)
{
    stderrOutlet().say(line);
}

void sayOnStderrf(const char* format, ...)
{
    // Longer than a line may be, so that say() cuts it with its mark.
    char line[2 * LineOutlet::lineBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    stderrOutlet().say(line);
}
