#include "render/OutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in a folder, sorted, one string.
std::string listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    std::string all;
    for (const std::string& name : names)
        all += name + " ";
    return all;
}

TEST(OutputFile, NamesBesideTheTarget)
{
    struct Case {
        const char* target;
        const char* pattern;
        const char* folder;
    } cases[] = {
        {"clip.mp4", ".clip.mp4.XXXXXX.part", "."},
        {"out/clip.mp4", "out/.clip.mp4.XXXXXX.part", "out"},
        {"/clip.mp4", "/.clip.mp4.XXXXXX.part", "/"},
        {"/a/b/clip.webm", "/a/b/.clip.webm.XXXXXX.part", "/a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputFile::hiddenPattern(c.target), c.pattern) << c.target;
        EXPECT_EQ(OutputFile::folderOf(c.target), c.folder) << c.target;
    }
}

TEST(OutputFile, HiddenUntilCommittedThenTheTarget)
{
    ScratchDirectory scratch;
    const fs::path target = scratch.path() / "clip.mp4";
    {
        OutputFile file;
        ASSERT_TRUE(file.create(target.string())) << file.error();
        const fs::path hidden = file.hiddenPath();
        EXPECT_EQ(hidden.parent_path(), scratch.path());
        EXPECT_EQ(hidden.filename().string().front(), '.');
        EXPECT_TRUE(fs::exists(hidden));
        EXPECT_FALSE(fs::exists(target));
        std::ofstream(hidden) << "video";
        ASSERT_TRUE(file.commit()) << file.error();
        EXPECT_FALSE(fs::exists(hidden));
    }
    // Still there once the record is gone.
    EXPECT_EQ(contents(target), "video");
    EXPECT_EQ(listing(scratch.path()), "clip.mp4 ");
}

TEST(OutputFile, NotCommittedLeavesNothing)
{
    ScratchDirectory scratch;
    {
        OutputFile file;
        ASSERT_TRUE(file.create((scratch.path() / "clip.mp4").string()));
        std::ofstream(file.hiddenPath()) << "half a video";
    }
    EXPECT_EQ(listing(scratch.path()), "");
}

TEST(OutputFile, RefusesWhatCannotBeWritten)
{
    ScratchDirectory scratch;
    std::ofstream(scratch.path() / "taken.mp4") << "mine";
    std::ofstream(scratch.path() / "plain") << "a file, not a folder";
    struct Case {
        fs::path target;
        std::string error;
    } cases[] = {
        {scratch.path() / "taken.mp4", (scratch.path() / "taken.mp4").string() + " already exists; it is not replaced"},
        {scratch.path() / "none" / "clip.mp4",
         "no folder " + (scratch.path() / "none").string() + " to write " + (scratch.path() / "none" / "clip.mp4").string() + " in"},
        {scratch.path() / "plain" / "clip.mp4", (scratch.path() / "plain").string() + " is not a folder"},
        {scratch.path().string() + "/", "'" + scratch.path().string() + "/' names no file"},
    };
    for (const Case& c : cases) {
        OutputFile file;
        EXPECT_FALSE(file.create(c.target.string())) << c.target;
        EXPECT_EQ(file.error(), c.error);
        EXPECT_TRUE(file.hiddenPath().empty());
    }
    EXPECT_EQ(contents(scratch.path() / "taken.mp4"), "mine");
    EXPECT_EQ(listing(scratch.path()), "plain taken.mp4 ");
}

// A file of the target's name made while the video was being written is never replaced:
// the video keeps its hidden name, which the error gives, and both are kept.
TEST(OutputFile, ATargetThatAppearsMeanwhileIsKept)
{
    ScratchDirectory scratch;
    const fs::path target = scratch.path() / "clip.mp4";
    OutputFile file;
    ASSERT_TRUE(file.create(target.string()));
    const std::string hidden = file.hiddenPath();
    std::ofstream(hidden) << "video";
    std::ofstream(target) << "someone else's";
    EXPECT_FALSE(file.commit());
    EXPECT_NE(file.error().find(hidden), std::string::npos) << file.error();
    EXPECT_EQ(contents(target), "someone else's");
    EXPECT_EQ(contents(hidden), "video");
}

}  // namespace
