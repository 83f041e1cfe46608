// Listening on a real server, switched on and off as fast as L allows while the music's
// instruments are built between: every STK object the listening makes must live and die
// on this thread, since STK's list of objects to tell of a new sample rate has no lock.
// Filters destroyed on the sound server's thread corrupt that list; the address
// sanitizer build then reports the dead entries read by the rate change at the end, and
// the plain build may crash there.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <stk/Sitar.h>

#include "sound/Drone.h"
#include "listen/ListenMeters.h"
#include "soundserver/SharedClock.h"
#include "soundserver/SoundServer.h"
#include "tests/support/PrivateSoundServer.h"

TEST(ListenMeters, SwitchingListeningOnAndOffBesideTheMusicLeavesSTKIntact)
{
    SoundServer::shutdown();
    PrivateServer pulse;
    ASSERT_TRUE(pulse.start()) << "could not start pulseaudio (is it installed?)";
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    ScopedEnv autospawn("PULSE_AUTOSPAWN", "no");
    stk::Stk::setSampleRate(22050.0);

    for (int i = 0; i < 150; ++i) {
        {
            ListenMeters listening;
            const std::int64_t until = steadyNowNs() + 15'000'000;
            while (steadyNowNs() < until) {
                listening.at(steadyNowNs());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // What L does next: our music comes back, its instruments built at once, while
        // the server thread closes the capture.
        for (int k = 0; k < 20; ++k) {
            stk::Sitar sitar(50.0);
            Drone drone(50.0);
        }
    }
    SoundServer::shutdown();
    // A list that lost an entry, or kept a dead one, shows here: every object on it is
    // told, and the dead ones are read after their end.
    stk::Stk::setSampleRate(44100.0);
    stk::Stk::setSampleRate(22050.0);
}
