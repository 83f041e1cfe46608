// See UnfinishedFiles.h. A few fixed places filled before use, so the handler only reads
// memory that is already there and calls unlink, poll and write.
#include "common/UnfinishedFiles.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

enum : int { freePlace, filling, held, removing };

struct Place {
    std::atomic<int> state{freePlace};
    char path[PATH_MAX];
    char line[512];
};

Place places[4];
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free data");

// A line to stderr unless the pipe or terminal behind it is full: a hard stop must not
// wait for a reader.
void writeLineIfRoom(const char* line)
{
    pollfd out{STDERR_FILENO, POLLOUT, 0};
    if (poll(&out, 1, 0) != 1 || !(out.revents & POLLOUT))
        return;
    const std::size_t length = std::strlen(line);
    if (write(STDERR_FILENO, line, length) < 0)
        return;
}

}  // namespace

int holdUnfinished(const std::string& path, const std::string& line)
{
    if (path.size() >= sizeof places[0].path)
        return -1;
    for (int k = 0; k < static_cast<int>(sizeof places / sizeof places[0]); ++k) {
        int expected = freePlace;
        if (!places[k].state.compare_exchange_strong(expected, filling))
            continue;
        std::memcpy(places[k].path, path.c_str(), path.size() + 1);
        const std::size_t length = std::min(line.size(), sizeof places[k].line - 2);
        std::memcpy(places[k].line, line.data(), length);
        places[k].line[length] = '\n';
        places[k].line[length + 1] = '\0';
        places[k].state.store(held, std::memory_order_release);
        return k;
    }
    return -1;
}

void letGoUnfinished(int handle)
{
    if (handle < 0)
        return;
    // One the handler is removing stays its own: the process ends with that signal.
    int expected = held;
    places[handle].state.compare_exchange_strong(expected, freePlace);
}

int removeUnfinishedFiles()
{
    int removed = 0;
    for (Place& place : places) {
        int expected = held;
        if (!place.state.compare_exchange_strong(expected, removing))
            continue;
        // Gone already means it was given its final name just now: nothing to say.
        if (unlink(place.path) == 0) {
            ++removed;
            writeLineIfRoom(place.line);
        }
    }
    return removed;
}
