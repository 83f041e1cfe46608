#include "common/StderrLines.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

const std::string ellipsis = "\u2026";
// How long the writer waits for room before it looks again at what fd_ is.
constexpr int roomLookMs = 100;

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
        // Never deleted: its thread may wait for room that never comes.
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
    if (ownFd_ >= 0)
        close(ownFd_);
}

void LineOutlet::say(const std::string& line)
{
    const std::string text = cutLine(line, lineBytes) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    // Room made now keeps the line in order with what the process writes otherwise.
    writeWaiting();
    std::string notice = dropped_ > 0 ? droppedLine(dropped_) : std::string();
    if (waiting_.size() + notice.size() + text.size() > capacity_) {
        ++dropped_;
        return;
    }
    dropped_ = 0;
    waiting_ += notice;
    waiting_ += text;
    if (!writeWaiting())
        wake_.notify_one();
}

bool LineOutlet::drain(std::chrono::milliseconds bound)
{
    std::unique_lock<std::mutex> lock(mutex_);
    writeWaiting();
    owned(waiting_);
    writeWaiting();
    wake_.notify_one();
    return drained_.wait_for(lock, bound, [this] { return waiting_.empty() && dropped_ == 0; });
}

// The lines lost so far, owned up to where they went missing, when there is room.
void LineOutlet::owned(std::string& into)
{
    if (dropped_ == 0)
        return;
    const std::string notice = droppedLine(dropped_);
    // Into an empty buffer it always goes, however small the buffer: it is short.
    if (!into.empty() && into.size() + notice.size() > capacity_)
        return;
    into += notice;
    dropped_ = 0;
}

bool LineOutlet::writeWaiting()
{
    while (!waiting_.empty()) {
        const long n = writeNow(waiting_.data(), waiting_.size());
        if (n > 0) {
            waiting_.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            return false;
        } else if (!(n < 0 && errno == EINTR)) {
            // A descriptor that takes nothing (closed, no reader) loses the lines, as stdio would.
            waiting_.clear();
        }
    }
    return true;
}

long LineOutlet::writeNow(const char* data, std::size_t n)
{
    struct stat info {};
    if (fstat(fd_, &info) != 0)
        return -1;
    if (S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))
        return write(fd_, data, n);
    if (S_ISSOCK(info.st_mode))
        return send(fd_, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    // A pipe or a terminal, which a reader may hold up: through a description of our own
    // that never waits, opened again whenever fd_ names another file.
    if (ownFd_ < 0 || ownDevice_ != info.st_dev || ownInode_ != info.st_ino) {
        if (ownFd_ >= 0)
            close(ownFd_);
        const std::string path = "/proc/self/fd/" + std::to_string(fd_);
        ownFd_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        ownDevice_ = info.st_dev;
        ownInode_ = info.st_ino;
    }
    if (ownFd_ >= 0)
        return write(ownFd_, data, n);
    // No second description to be had: a write the pipe holds room for whole.
    pollfd room{fd_, POLLOUT, 0};
    if (poll(&room, 1, 0) <= 0) {
        errno = EAGAIN;
        return -1;
    }
    return write(fd_, data, std::min<std::size_t>(n, PIPE_BUF));
}

int LineOutlet::pollable()
{
    return ownFd_ >= 0 ? ownFd_ : fd_;
}

void LineOutlet::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty() && stopping_)
            return;
        if (!writeWaiting()) {
            pollfd room{pollable(), POLLOUT, 0};
            lock.unlock();
            poll(&room, 1, roomLookMs);
            lock.lock();
            continue;
        }
        owned(waiting_);
        if (waiting_.empty())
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
