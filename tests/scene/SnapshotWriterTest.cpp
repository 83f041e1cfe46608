// The snapshot writer on real files, its thread held up where a slow disk would hold it:
// the frames queue in order up to the bound, the rest are refused with a line, and the end
// of a run waits within its bound.
#include "scene/SnapshotWriter.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/UnfinishedFiles.h"
#include "scene/SnapshotFile.h"
#include "tests/support/ScratchDirectory.h"

namespace {

using namespace std::chrono_literals;

// Holds the writer's thread before each snapshot until opened.
class Gate {
public:
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++waiting_;
        arrived_.notify_all();
        open_.wait(lock, [this] { return opened_; });
    }
    // Waits until the thread is held at the gate.
    bool reached()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, 10s, [this] { return waiting_ > 0; });
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        opened_ = true;
        open_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable open_, arrived_;
    int waiting_ = 0;
    bool opened_ = false;
};

// Opens the gate when a test ends early, so that the writer's thread can be joined.
struct OpenOnExit {
    Gate& gate;
    ~OpenOnExit() { gate.open(); }
};

constexpr int side = 4;

// A frame whose every byte is `shade`.
std::function<void(unsigned char*)> shaded(unsigned char shade, int* calls = nullptr)
{
    return [shade, calls](unsigned char* rgb) {
        std::fill(rgb, rgb + side * side * 3, shade);
        if (calls)
            ++*calls;
    };
}

// The first byte of a saved snapshot's picture; -1 when it is no PNG.
int shadeOf(int number)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, snapshotFileName(side, side, number).c_str()))
        return -1;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return -1;
    return rgb[0];
}

std::set<std::string> entries()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(SnapshotWriter, WhileTheDiskIsHeldUpAFewWaitInOrderAndTheNextIsRefused)
{
    ScratchDirectory scratch;
    std::atomic<int> counter{4};
    Gate gate;
    SnapshotWriter writer(counter, {[&] { gate.pass(); }});
    OpenOnExit openOnExit{gate};
    for (int k = 0; k < SnapshotWriter::mostFrames; ++k)
        ASSERT_TRUE(writer.take(side, side, shaded(static_cast<unsigned char>(10 + k)))) << k;
    ASSERT_TRUE(gate.reached());
    int fills = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.take(side, side, shaded(99, &fills)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Snapshot: the disk is still busy with 3 earlier snapshots; this one is not taken\n");
    EXPECT_EQ(fills, 0) << "a refused frame is still read";
    EXPECT_FALSE(writer.waitIdle(50ms));
    EXPECT_EQ(counter, 5) << "the waiting ones have numbers before their turn";

    gate.open();
    ASSERT_TRUE(writer.waitIdle(20s));
    // Numbered in the order taken; the refused one has none.
    for (int k = 0; k < SnapshotWriter::mostFrames; ++k)
        EXPECT_EQ(shadeOf(5 + k), 10 + k) << k;
    EXPECT_EQ(counter, 4 + SnapshotWriter::mostFrames);
    EXPECT_EQ(entries().size(), static_cast<std::size_t>(SnapshotWriter::mostFrames));
    // With room again, the next is taken.
    EXPECT_TRUE(writer.take(side, side, shaded(40)));
    ASSERT_TRUE(writer.waitIdle(20s));
    EXPECT_EQ(shadeOf(8), 40);
}

TEST(SnapshotWriter, TheEndWaitsWithinItsBound)
{
    struct Case {
        const char* what;
        std::chrono::milliseconds holdUp, bound;
        bool saved;
        std::string line;
    } cases[] = {
        {"the disk answers in time", 300ms, 10s, true, ""},
        {"the disk does not", 1500ms, 200ms, false,
         "Snapshot: snap_004_x_004_1.png was not finished in time; neither it nor the 1 after it are saved\n"},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        std::atomic<int> counter{0};
        Gate gate;
        SnapshotWriter writer(counter, {[&] { gate.pass(); }});
        OpenOnExit openOnExit{gate};
        ASSERT_TRUE(writer.take(side, side, shaded(1)));
        ASSERT_TRUE(writer.take(side, side, shaded(2)));
        ASSERT_TRUE(gate.reached()) << c.what;
        std::atomic<bool> opened{false};
        std::thread opener([&] {
            std::this_thread::sleep_for(c.holdUp);
            opened = true;
            gate.open();
        });
        testing::internal::CaptureStderr();
        EXPECT_EQ(writer.finishAll(c.bound), c.saved) << c.what;
        const bool waitedForTheDisk = opened;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
        EXPECT_EQ(waitedForTheDisk, c.saved) << c.what;
        // Saved once it returns, when it waited.
        EXPECT_EQ(shadeOf(1), c.saved ? 1 : -1) << c.what;
        EXPECT_EQ(shadeOf(2), c.saved ? 2 : -1) << c.what;
        opener.join();
        // Once the disk answers, what was given up stays unsaved; the one begun used up
        // its number.
        ASSERT_TRUE(writer.waitIdle(20s)) << c.what;
        EXPECT_EQ(entries().size(), c.saved ? 2u : 0u) << c.what;
        EXPECT_EQ(counter, c.saved ? 2 : 1) << c.what;
        // An end that waited let its thread go; snapshots taken afterwards start another,
        // which stays for the next, one at a time as a user takes them.
        if (c.saved) {
            for (int shade = 3; shade <= 4; ++shade) {
                ASSERT_TRUE(writer.take(side, side, shaded(static_cast<unsigned char>(shade))));
                EXPECT_TRUE(writer.waitIdle(5s)) << shade;
                EXPECT_EQ(shadeOf(shade), shade);
            }
        }
    }
}

TEST(SnapshotWriter, GivingUpRemovesOnlyTheSnapshotsOwnFile)
{
    // Another file being made holds a place among the unfinished files when the end of
    // the run gives up on a snapshot not yet begun: after an earlier snapshot, whose place
    // the other file has taken since, and as the run's first.
    for (const bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "after an earlier snapshot" : "the run's first");
        ScratchDirectory scratch;
        std::atomic<int> counter{0};
        Gate gate;
        std::atomic<int> saves{0};
        SnapshotWriter writer(counter, {[&] {
                                  if (saves++ > 0 || !earlier)
                                      gate.pass();
                              }});
        OpenOnExit openOnExit{gate};
        if (earlier) {
            ASSERT_TRUE(writer.take(side, side, shaded(1)));
            ASSERT_TRUE(writer.waitIdle(20s));
            ASSERT_EQ(shadeOf(1), 1);
        }
        std::ofstream("other.part") << "someone else's, half made";
        const int other = holdUnfinished("other.part", "", "");
        ASSERT_GE(other, 0);
        ASSERT_TRUE(writer.take(side, side, shaded(2)));
        ASSERT_TRUE(gate.reached());
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.finishAll(100ms));
        const int number = earlier ? 2 : 1;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Snapshot: snap_004_x_004_" + std::to_string(number) + ".png was not finished in time; not saved\n");
        EXPECT_TRUE(std::filesystem::exists("other.part"));
        gate.open();
        ASSERT_TRUE(writer.waitIdle(20s));
        EXPECT_EQ(shadeOf(number), -1);
        letGoUnfinished(other);
    }
}

}  // namespace
