#include "common/UnfinishedFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// What a hard stop does with a file in each stage of its making: what it leaves at the
// passing name, and the line it prints.
TEST(UnfinishedFiles, AHardStopRemovesWhatIsUnfinishedAndSaysWhatBecameOfEach)
{
    enum class Stage { written, renamedNotMarked, finished, letGo };
    struct Case {
        const char* what;
        Stage stage;
        int removed;
        bool leftAtPassingName, atFinalName;
        std::string line;
    } cases[] = {
        {"still being written", Stage::written, 1, false, false, "removed x\n"},
        {"renamed a moment before it was marked", Stage::renamedNotMarked, 0, false, true, "finished x\n"},
        {"finished", Stage::finished, 0, false, true, "finished x\n"},
        {"let go by its owner", Stage::letGo, 0, true, false, ""},
    };
    ScratchDirectory scratch;
    for (const Case& c : cases) {
        std::ofstream("x.part") << "half";
        const int handle = holdUnfinished("x.part", "removed x", "finished x");
        ASSERT_GE(handle, 0) << c.what;
        if (c.stage == Stage::renamedNotMarked || c.stage == Stage::finished)
            fs::rename("x.part", "x");
        if (c.stage == Stage::finished)
            markFinished(handle);
        if (c.stage == Stage::letGo)
            letGoUnfinished(handle);
        testing::internal::CaptureStderr();
        EXPECT_EQ(removeUnfinishedFiles(), c.removed) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.what;
        EXPECT_EQ(fs::exists("x.part"), c.leftAtPassingName) << c.what;
        EXPECT_EQ(fs::exists("x"), c.atFinalName) << c.what;
        // Told once: a second look finds nothing more to do.
        testing::internal::CaptureStderr();
        EXPECT_EQ(removeUnfinishedFiles(), 0) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        // Let go by its owner, the place is free again, after a hard stop too.
        letGoUnfinished(handle);
        const int next = holdUnfinished("y.part", "", "");
        EXPECT_EQ(next, handle) << c.what;
        letGoUnfinished(next);
        fs::remove("x.part");
        fs::remove("x");
    }
}

TEST(UnfinishedFiles, AFewPlacesEachFreeAgainOnceLetGo)
{
    ScratchDirectory scratch;
    EXPECT_EQ(holdUnfinished(std::string(5000, 'a'), "too long", ""), -1);
    std::vector<int> handles;
    for (int k = 0; k < 100; ++k) {
        const int handle = holdUnfinished("f" + std::to_string(k), "removed f" + std::to_string(k), "");
        if (handle < 0)
            break;
        std::ofstream("f" + std::to_string(k)) << "half";
        handles.push_back(handle);
    }
    ASSERT_GE(handles.size(), 2u);
    ASSERT_LT(handles.size(), 100u);
    // One past the last place names no file.
    EXPECT_FALSE(removeUnfinished(static_cast<int>(handles.size())));
    // The last let go, its place taken by a file that is not there.
    const std::size_t held = handles.size() - 1;
    letGoUnfinished(handles.back());
    const int again = holdUnfinished("never made", "removed never made", "");
    EXPECT_GE(again, 0);
    std::string lines;
    for (std::size_t k = 0; k < held; ++k)
        lines += "removed f" + std::to_string(k) + "\n";
    testing::internal::CaptureStderr();
    EXPECT_EQ(removeUnfinishedFiles(), static_cast<int>(held));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), lines);
    EXPECT_TRUE(fs::exists("f" + std::to_string(held)));
    for (std::size_t k = 0; k < held; ++k)
        EXPECT_FALSE(fs::exists("f" + std::to_string(k))) << k;
    for (int handle : handles)
        letGoUnfinished(handle);
    letGoUnfinished(again);
}

// The end of a run removes one file it gives up on, quietly: unfinished it goes, finished
// it stays, and a hard stop afterwards has nothing left to do with it.
TEST(UnfinishedFiles, OneFileGivenUpIsRemovedUnlessFinished)
{
    struct Case {
        const char* what;
        bool finished;
    } cases[] = {{"still being written", false}, {"finished", true}};
    ScratchDirectory scratch;
    for (const Case& c : cases) {
        std::ofstream("x.part") << "half";
        const int handle = holdUnfinished("x.part", "removed x", "finished x");
        ASSERT_GE(handle, 0) << c.what;
        if (c.finished) {
            fs::rename("x.part", "x");
            markFinished(handle);
        }
        EXPECT_EQ(removeUnfinished(handle), !c.finished) << c.what;
        EXPECT_FALSE(fs::exists("x.part")) << c.what;
        EXPECT_EQ(fs::exists("x"), c.finished) << c.what;
        testing::internal::CaptureStderr();
        EXPECT_EQ(removeUnfinishedFiles(), 0) << c.what;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.finished ? "finished x\n" : "") << c.what;
        letGoUnfinished(handle);
        const int next = holdUnfinished("y.part", "", "");
        EXPECT_EQ(next, handle) << c.what << ": the place stays taken";
        letGoUnfinished(next);
        fs::remove("x");
    }
    EXPECT_FALSE(removeUnfinished(-1));
}

}  // namespace
