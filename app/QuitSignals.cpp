// The quit signals on POSIX sigaction. The handler may run on any thread (the sound
// library's, the GL driver's), so it touches nothing but lock-free data and calls only
// async-signal-safe functions.
#include "app/QuitSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>

#include "common/UnfinishedFiles.h"

namespace {

std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free data");

extern "C" void onQuitSignal(int signal)
{
    if (!signalled.exchange(true, std::memory_order_relaxed))
        return;
    // A second signal, of either kind, is the way out should the teardown itself hang:
    // what is still being made is removed, then the signal's default action ends the
    // process once this handler returns.
    const int saved = errno;
    removeUnfinishedFiles();
    std::signal(signal, SIG_DFL);
    raise(signal);
    errno = saved;
}

}  // namespace

void installQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Restarted reads and writes keep the sound and file code free of EINTR; the wait for
    // messages is bounded, so it sees the flag without being interrupted.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM}) {
        // One ignored from the start stays ignored: a script's background jobs have
        // SIGINT ignored so that Ctrl+C on the script leaves them alone.
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
}

bool quitSignalled()
{
    return signalled.load(std::memory_order_relaxed);
}
