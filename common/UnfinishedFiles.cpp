// See UnfinishedFiles.h. A few fixed places filled before use, so the handler only reads
// memory that is already there and calls unlink, poll and write.
#include "common/UnfinishedFiles.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

enum : int { freePlace, filling, unfinished, finished, telling, told };

struct Place {
    std::atomic<int> state{freePlace};
    char path[PATH_MAX];
    char removedLine[512];
    char finishedLine[512];
};

Place places[4];
constexpr int placeCount = static_cast<int>(sizeof places / sizeof places[0]);
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free data");

void copyLine(char (&to)[512], const std::string& line)
{
    to[0] = '\0';
    if (line.empty())
        return;
    const std::size_t length = std::min(line.size(), sizeof to - 2);
    std::memcpy(to, line.data(), length);
    to[length] = '\n';
    to[length + 1] = '\0';
}

// A line to stderr unless the pipe or terminal behind it is full: a hard stop must not
// wait for a reader.
void writeLineIfRoom(const char* line)
{
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT))
        return;
    if (write(STDERR_FILENO, line, std::strlen(line)) < 0)
        return;
}

}  // namespace

int holdUnfinished(const std::string& path, const std::string& removedLine, const std::string& finishedLine)
{
    if (path.size() >= sizeof places[0].path)
        return -1;
    for (int k = 0; k < placeCount; ++k) {
        int expected = freePlace;
        if (!places[k].state.compare_exchange_strong(expected, filling))
            continue;
        std::memcpy(places[k].path, path.c_str(), path.size() + 1);
        copyLine(places[k].removedLine, removedLine);
        copyLine(places[k].finishedLine, finishedLine);
        places[k].state.store(unfinished, std::memory_order_release);
        return k;
    }
    return -1;
}

void markFinished(int handle)
{
    if (handle < 0)
        return;
    int expected = unfinished;
    places[handle].state.compare_exchange_strong(expected, finished);
}

void letGoUnfinished(int handle)
{
    if (handle < 0)
        return;
    // One the handler is busy with stays its own: the process ends with that signal.
    for (int state : {unfinished, finished, told}) {
        int expected = state;
        if (places[handle].state.compare_exchange_strong(expected, freePlace))
            return;
    }
}

bool removeUnfinished(int handle)
{
    if (handle < 0 || handle >= placeCount)
        return false;
    Place& place = places[handle];
    int expected = unfinished;
    if (!place.state.compare_exchange_strong(expected, telling))
        return false;
    const bool removed = unlink(place.path) == 0;
    place.state.store(told, std::memory_order_release);
    return removed;
}

int removeUnfinishedFiles()
{
    int removed = 0;
    for (Place& place : places) {
        int state = place.state.load(std::memory_order_acquire);
        if ((state != unfinished && state != finished) || !place.state.compare_exchange_strong(state, telling))
            continue;
        if (state == unfinished && unlink(place.path) == 0) {
            ++removed;
            writeLineIfRoom(place.removedLine);
        } else if (state == finished || errno == ENOENT) {
            // Gone from its passing name only by taking its final one, just now.
            writeLineIfRoom(place.finishedLine);
        }
        place.state.store(told, std::memory_order_release);
    }
    return removed;
}
