#include "app/OnScreenNote.h"

#include <gtest/gtest.h>

namespace {

using Clock = OnScreenNote::Clock;
using std::chrono::milliseconds;

TEST(OnScreenNoteTest, LastsFromTheFirstFrameThatDrawsItAndANewOneReplacesIt)
{
    OnScreenNote note;
    const Clock::time_point t0{};
    EXPECT_EQ(note.text(t0), "");

    note.show("mirrors off", milliseconds(1500));
    // The first frame after a slow one still shows it for the whole time.
    EXPECT_EQ(note.text(t0 + milliseconds(900)), "mirrors off");
    EXPECT_EQ(note.text(t0 + milliseconds(2399)), "mirrors off");
    EXPECT_EQ(note.text(t0 + milliseconds(2400)), "");
    EXPECT_EQ(note.text(t0 + milliseconds(2401)), "") << "gone stays gone";

    // "5 passes" would go at 4500; "4 passes", first drawn at 4000, lasts to 5500.
    note.show("5 passes", milliseconds(1500));
    EXPECT_EQ(note.text(t0 + milliseconds(3000)), "5 passes");
    note.show("4 passes", milliseconds(1500));
    EXPECT_EQ(note.text(t0 + milliseconds(4000)), "4 passes");
    EXPECT_EQ(note.text(t0 + milliseconds(5000)), "4 passes") << "a new note starts its own time";
    EXPECT_EQ(note.text(t0 + milliseconds(5500)), "");

    note.show("3 passes", milliseconds(1500));
    EXPECT_EQ(note.text(t0 + milliseconds(6000)), "3 passes");
    note.clear();
    EXPECT_EQ(note.text(t0 + milliseconds(6001)), "");
}

}  // namespace
