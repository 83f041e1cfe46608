#include "render/OutputFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "common/UnfinishedFiles.h"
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
        EXPECT_EQ(OutputFile::hiddenPattern(c.target, 255), c.pattern) << c.target;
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
// the video keeps its hidden name, which the error gives, and both are kept, after the
// record is gone too.
TEST(OutputFile, ATargetThatAppearsMeanwhileIsKept)
{
    ScratchDirectory scratch;
    const fs::path target = scratch.path() / "clip.mp4";
    std::string hidden;
    {
        OutputFile file;
        ASSERT_TRUE(file.create(target.string()));
        hidden = file.hiddenPath();
        std::ofstream(hidden) << "video";
        std::ofstream(target) << "someone else's";
        EXPECT_FALSE(file.commit());
        EXPECT_NE(file.error().find(hidden), std::string::npos) << file.error();
    }
    EXPECT_EQ(contents(target), "someone else's");
    EXPECT_EQ(contents(hidden), "video");
}

// Where renameat2 cannot (an older kernel, a file system without it), a hard link names
// the video, and the hidden name goes; a name taken meanwhile is still never replaced;
// any other failure says so and, uncommitted, leaves nothing.
TEST(OutputFile, WithoutRenameat2ALinkNamesTheVideo)
{
    struct Case {
        const char* what;
        OutputFile::RenameNoReplace rename;
        bool taken;  // someone made the target meanwhile
        bool committed;
        const char* error;  // the start of it
        bool hiddenKept;
    } cases[] = {
        {"no renameat2 here", [](const char*, const char*) { errno = ENOSYS; return -1; }, false, true, "", false},
        {"not on this file system", [](const char*, const char*) { errno = EINVAL; return -1; }, false, true, "", false},
        {"not supported", [](const char*, const char*) { errno = ENOTSUP; return -1; }, false, true, "", false},
        {"no renameat2, name taken", [](const char*, const char*) { errno = EINVAL; return -1; }, true, false,
         "clip.mp4 was made by someone else meanwhile; the video stays in", true},
        {"a failing disk", [](const char*, const char*) { errno = EIO; return -1; }, false, false,
         "cannot name the video clip.mp4: Input/output error", false},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        std::string hidden;
        {
            OutputFile file(c.rename);
            ASSERT_TRUE(file.create("clip.mp4")) << c.what;
            hidden = fs::path(file.hiddenPath()).filename().string();
            std::ofstream(hidden) << "video";
            if (c.taken)
                std::ofstream("clip.mp4") << "someone else's";
            EXPECT_EQ(file.commit(), c.committed) << c.what;
            EXPECT_EQ(file.error().rfind(c.error, 0), 0u) << c.what << ": " << file.error();
        }
        const std::string target = c.committed ? "clip.mp4 " : c.taken ? "clip.mp4 " : "";
        EXPECT_EQ(listing(scratch.path()), c.hiddenKept ? hidden + " " + target : target) << c.what;
        if (c.committed) {
            EXPECT_EQ(contents("clip.mp4"), "video") << c.what;
        }
        if (c.hiddenKept) {
            EXPECT_EQ(contents(hidden), "video") << c.what;
        }
    }
}

// The descriptors open in this process.
int openDescriptors()
{
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A record keeps no descriptor open, made, committed or discarded: the writer opens the
// file on its own.
TEST(OutputFile, KeepsNoDescriptorOpen)
{
    ScratchDirectory scratch;
    const int before = openDescriptors();
    for (bool commit : {true, false}) {
        OutputFile file;
        ASSERT_TRUE(file.create(commit ? "kept.mp4" : "dropped.mp4")) << file.error();
        EXPECT_EQ(openDescriptors(), before) << "made";
        if (commit) {
            ASSERT_TRUE(file.commit()) << file.error();
        } else {
            file.discard();
        }
        EXPECT_EQ(openDescriptors(), before) << commit;
    }
}

// A legal name is never refused for the additions of the hidden one: its stem is cut
// short, at a whole character, to fit the folder's longest name.
TEST(OutputFile, TheHiddenNameFitsWhereTheNameDoes)
{
    const std::string e = "\xc3\xa9";  // é, two bytes
    const std::string a242(242, 'a'), a243(243, 'a');
    std::string xe122 = "x";
    for (int k = 0; k < 122; ++k)
        xe122 += e;
    std::string xe120 = "x";
    for (int k = 0; k < 120; ++k)
        xe120 += e;
    struct Case {
        std::string target;
        std::size_t nameMax;
        std::string pattern;
    } cases[] = {
        {a242, 255, "." + a242 + ".XXXXXX.part"},
        {a243, 255, "." + a242 + ".XXXXXX.part"},
        {std::string(249, 'b'), 255, "." + std::string(242, 'b') + ".XXXXXX.part"},
        {"out/" + std::string(255, 'c'), 255, "out/." + std::string(242, 'c') + ".XXXXXX.part"},
        {xe122 + ".mkv", 255, "." + xe120 + ".XXXXXX.part"},
        {"abcdefghij.mp4", 20, ".abcdefg.XXXXXX.part"},
        {"abcdefg", 20, ".abcdefg.XXXXXX.part"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OutputFile::hiddenPattern(c.target, c.nameMax), c.pattern) << c.target.size() << " bytes";

    // And in a folder of the file system: every length up to its longest makes a video.
    ScratchDirectory scratch;
    const long nameMax = pathconf(".", _PC_NAME_MAX);
    for (long length : {nameMax - 13, nameMax - 12, nameMax - 6, nameMax}) {
        const std::string name = std::string(static_cast<std::size_t>(length) - 4, 'n') + ".mp4";
        {
            OutputFile file;
            ASSERT_TRUE(file.create(name)) << length << ": " << file.error();
            EXPECT_LE(fs::path(file.hiddenPath()).filename().string().size(), static_cast<std::size_t>(nameMax));
            std::ofstream(file.hiddenPath()) << "video";
            ASSERT_TRUE(file.commit()) << length << ": " << file.error();
        }
        EXPECT_EQ(listing(scratch.path()), name + " ") << length;
        fs::remove(name);
    }
}

// A video is made as cp makes a file: read and write for all, less the umask, while it
// is written and once it has its name.
TEST(OutputFile, TheModeFollowsTheUmask)
{
    struct Case {
        mode_t mask, mode;
    } cases[] = {{022, 0644}, {002, 0664}, {077, 0600}, {0, 0666}};
    const mode_t before = umask(022);
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        umask(c.mask);
        OutputFile file;
        ASSERT_TRUE(file.create("clip.mp4")) << file.error();
        struct stat info {};
        ASSERT_EQ(stat(file.hiddenPath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << c.mask;
        ASSERT_TRUE(file.commit()) << file.error();
        ASSERT_EQ(stat("clip.mp4", &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << c.mask;
    }
    umask(before);
}

// A record lets go of its own place in UnfinishedFiles only, and once: another file
// being made keeps its place whatever becomes of the record, and a hard stop still
// removes that file.
TEST(OutputFile, ARecordLetsGoOfItsOwnPlaceOnly)
{
    enum class Fate { discardedThenGone, neverCreated, refused };
    for (Fate fate : {Fate::discardedThenGone, Fate::neverCreated, Fate::refused}) {
        ScratchDirectory scratch;
        std::ofstream("taken.mp4") << "mine";
        std::optional<OutputFile> record;
        record.emplace();
        if (fate == Fate::discardedThenGone) {
            ASSERT_TRUE(record->create("first.mp4"));
            record->discard();
        }
        if (fate == Fate::refused) {
            ASSERT_FALSE(record->create("taken.mp4"));
        }
        OutputFile other;
        ASSERT_TRUE(other.create("other.mp4"));
        record.reset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(removeUnfinishedFiles(), 1) << static_cast<int>(fate);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "prismoth: stopped again before other.mp4 was finished; no video made\n");
        EXPECT_EQ(listing(scratch.path()), "taken.mp4 ") << static_cast<int>(fate);
    }
}

// A hard stop while the video is made removes its hidden file and says so; once it has
// its name, the video stays and the line says it is complete.
TEST(OutputFile, AHardStopLeavesAWholeVideoOrNone)
{
    for (bool committed : {false, true}) {
        ScratchDirectory scratch;
        OutputFile file;
        ASSERT_TRUE(file.create("clip.mp4")) << file.error();
        std::ofstream(file.hiddenPath()) << "video";
        if (committed) {
            ASSERT_TRUE(file.commit()) << file.error();
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(removeUnfinishedFiles(), committed ? 0 : 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  committed ? "prismoth: stopped again; clip.mp4 is complete\n"
                            : "prismoth: stopped again before clip.mp4 was finished; no video made\n");
        EXPECT_EQ(listing(scratch.path()), committed ? "clip.mp4 " : "") << committed;
    }
}

}  // namespace
