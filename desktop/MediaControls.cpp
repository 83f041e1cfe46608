#include "desktop/MediaControls.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "desktop/MprisService.h"

MediaControls::MediaControls()
{
    // Written to wake the bus thread's poll; none means the thread looks every bound.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

MediaControls::~MediaControls()
{
    stop();
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

void MediaControls::start(const PlayerIdentity& identity, const PlayerState& initial)
{
    if (thread_.joinable())
        return;
    inbox_.publish(initial);
    stopping_ = false;
    thread_ = std::thread([this, identity] {
        MprisService service(inbox_, identity);
        if (service.connect())
            service.serve(stopping_, wakeFd_);
    });
}

void MediaControls::stop()
{
    if (!thread_.joinable())
        return;
    stopping_ = true;
    wake();
    thread_.join();
}

void MediaControls::publish(const PlayerState& state)
{
    if (inbox_.publish(state))
        wake();
}

void MediaControls::wake()
{
    if (wakeFd_ < 0)
        return;
    const std::uint64_t one = 1;
    // Full (never, in practice) is as good as written: the thread wakes either way.
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}
