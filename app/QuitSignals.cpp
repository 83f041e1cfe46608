// The quit signals on POSIX sigaction. The handler may run on any thread (the sound
// library's, the GL driver's), so it touches nothing but one lock-free flag.
#include "app/QuitSignals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace {

std::atomic<bool> signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler may only touch lock-free data");

extern "C" void onQuitSignal(int)
{
    signalled.store(true, std::memory_order_relaxed);
}

}  // namespace

void installQuitSignals()
{
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Restarted reads and writes keep the sound and file code free of EINTR; the wait for
    // messages is bounded, so it sees the flag without being interrupted. A second
    // signal of the same kind takes the default action, a way out should the teardown
    // itself hang.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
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
