// Listening on a real server, switched on and off as fast as L allows while the music's
// instruments are built between. STK keeps one list of its objects, to tell them of a new
// sample rate, and guards it with no lock: every STK object that listening makes must
// therefore live and die on the thread that builds the music's, never on the sound
// server's. Filters left to die there corrupt the list.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <stk/Sitar.h>

#include "listen/ListenMeters.h"
#include "sound/Drone.h"
#include "soundserver/SharedClock.h"
#include "soundserver/SoundServer.h"
#include "tests/support/PrivateSoundServer.h"

namespace {

// STK's list is private; an explicit instantiation may name it all the same, and the test
// reads it only.
std::vector<stk::Stk*>* stkObjectList();
template <std::vector<stk::Stk*>* List>
struct StkObjectListAccess {
    friend std::vector<stk::Stk*>* stkObjectList() { return List; }
};
template struct StkObjectListAccess<&stk::Stk::alertList_>;

std::size_t stkObjects()
{
    return stkObjectList()->size();
}

}  // namespace

TEST(ListenMeters, EveryFilterOfListeningLivesAndDiesOnTheDrawingThread)
{
    SoundServer::shutdown();
    PrivateServer pulse;
    ASSERT_TRUE(pulse.start()) << "could not start pulseaudio (is it installed?)";
    ScopedEnv server("PULSE_SERVER", pulse.address().c_str());
    ScopedEnv autospawn("PULSE_AUTOSPAWN", "no");
    stk::Stk::setSampleRate(22050.0);

    const std::size_t before = stkObjects();
    for (int i = 0; i < 40; ++i) {
        {
            ListenMeters listening;
            ASSERT_GT(stkObjects(), before) << "listening made no filters";
            const std::int64_t until = steadyNowNs() + 15'000'000;
            while (steadyNowNs() < until) {
                listening.at(steadyNowNs());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // Gone with the listening, here and now, not later on another thread.
        ASSERT_EQ(stkObjects(), before) << "switch " << i;

        // What L does next: our music comes back, its instruments built at once, while
        // the server thread closes the capture within a turn or two of its own.
        const std::int64_t building = steadyNowNs() + 30'000'000;
        while (steadyNowNs() < building) {
            stk::Sitar sitar(50.0);
            Drone drone(50.0);
        }
    }
    SoundServer::shutdown();
    std::vector<stk::Stk*> list = *stkObjectList();
    std::sort(list.begin(), list.end());
    EXPECT_EQ(std::adjacent_find(list.begin(), list.end()), list.end()) << "an object is listed twice";
    EXPECT_EQ(list.size(), before);
}
