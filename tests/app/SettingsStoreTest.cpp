/*
 * Checks how a settings store finds, reads and rewrites its file, mostly on real files in a
 * scratch folder. The usual course is load() first, then remember() with a key and a full set of
 * values, then save(), which writes only when a remembered value differs from what was there.
 * Results are read back from the disk, from values() and found(), and from the lines caught on
 * stderr. The umask and the places held for a hard stop belong to the whole process, so a test
 * that changes them has to put them back.
 */
#include "app/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/UnfinishedFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string contents(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on the file before
    // the caller loads it or takes its inode.
    std::ofstream(path) << text;
}

// What load() and save() said on stderr.
std::string said(void (*step)(SettingsStore&), SettingsStore& store)
{
    ::testing::internal::CaptureStderr();
    // The step is a plain function pointer, so its lambda can capture nothing and gets the store
    // as an argument. What save() returns is lost here; tests that need it capture stderr
    // themselves.
    step(store);
    return ::testing::internal::GetCapturedStderr();
}

// Counts line ends, so a message without its final newline would not count as a line.
int lineCount(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Mirrors are on by default, so remembering that key from these values is a change. remember()
// takes only the named key's value, so the same set serves for either key.
Settings fivePassesNoMirrors()
{
    Settings s;
    s.passes = 5;
    s.mirrors = false;
    return s;
}

TEST(SettingsStoreTest, ThePathFollowsXdgConfigHomeElseHome)
{
    // An empty or relative folder counts as unset: "relative/cfg" falls back to /home/a/.config,
    // and with no usable home either the path is empty. Paths are compared in normal form, so a
    // doubled slash after "/cfg/" makes no difference.
    const struct {
        const char* configHome;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/cfg", "/home/a", "/cfg/prismoth/settings.conf"},
        {"/cfg/", "/home/a", "/cfg/prismoth/settings.conf"},
        {nullptr, "/home/a", "/home/a/.config/prismoth/settings.conf"},
        {"", "/home/a", "/home/a/.config/prismoth/settings.conf"},
        {"relative/cfg", "/home/a", "/home/a/.config/prismoth/settings.conf"},
        {nullptr, nullptr, ""},
        {"", "relative", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fs::path(SettingsStore::pathFrom(c.configHome, c.home)).lexically_normal(),
                  fs::path(c.expected))
            << (c.configHome ? c.configHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(SettingsStoreTest, AMissingFileIsMadeWithItsFolderOnlyWhenAKeyChangedASetting)
{
    ScratchDirectory scratch;
    const fs::path path = scratch.path() / "a" / "b" / "prismoth" / "settings.conf";
    SettingsStore store(path.string());
    EXPECT_EQ(said([](SettingsStore& s) { s.load(); }, store), "");
    EXPECT_FALSE(store.found());
    EXPECT_EQ(store.values(), Settings{});
    // With nothing to write, save() still counts as a success, and it must not leave even an empty
    // folder behind.
    EXPECT_TRUE(store.save());
    EXPECT_FALSE(fs::exists(path.parent_path())) << "written with nothing changed";

    store.remember(SettingKey::passes, fivePassesNoMirrors());
    store.remember(SettingKey::mirrors, fivePassesNoMirrors());
    EXPECT_EQ(said([](SettingsStore& s) { s.save(); }, store), "");
    const std::string text = contents(path);
    EXPECT_EQ(text.substr(0, 1), "#") << "a made file says what it is";
    // The newline in front ties passes to the start of a line, and mirrors must follow directly,
    // so a key nobody changed cannot stand between them.
    EXPECT_NE(text.find("\npasses = 5\nmirrors = off\n"), std::string::npos) << text;
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);

    // A second store on the same path shows that the written text reads back to the same values,
    // not just that it looks right.
    SettingsStore next(path.string());
    next.load();
    EXPECT_TRUE(next.found());
    EXPECT_EQ(next.values(), fivePassesNoMirrors());
}

// The settings are the person's own business: a new file is theirs alone, whatever the
// umask would let others see (videos and snapshots follow it; this file does not).
TEST(SettingsStoreTest, ANewFileIsTheOwnersAloneWhateverTheUmask)
{
    // The umask can only be read by setting it, so this call sets a passing value to learn the old
    // one.
    const mode_t before = umask(022);
    for (mode_t mask : {0, 02, 022, 077}) {
        ScratchDirectory scratch;
        // Set after the scratch folder is made, so this round's mask bears on the settings file
        // and not on the folder around it.
        umask(mask);
        const fs::path path = scratch.path() / "settings.conf";
        SettingsStore store(path.string());
        store.load();
        store.remember(SettingKey::mirrors, fivePassesNoMirrors());
        ASSERT_TRUE(store.save());
        struct stat made {};
        ASSERT_EQ(stat(path.c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, 0600u) << std::oct << mask;
    }
    umask(before);
}

// How many files a hard stop could still be told about, counted by taking every free
// place and giving each back.
int freePlaces()
{
    std::vector<int> taken;
    for (int handle; (handle = holdUnfinished("counted", "", "")) >= 0 && taken.size() < 100;)
        taken.push_back(handle);
    // Given back only after the count: a place let go inside the loop above would be handed out
    // again and the count would mean nothing.
    for (int handle : taken)
        letGoUnfinished(handle);
    return static_cast<int>(taken.size());
}

// Saved or refused, the settings give back the place their temporary file held for a
// hard stop.
TEST(SettingsStoreTest, ASaveGivesBackItsPlaceForAHardStop)
{
    ScratchDirectory scratch;
    // Compared with a count taken beforehand, so the test does not depend on how many places there
    // are.
    const int before = freePlaces();
    ASSERT_GT(before, 0);
    for (bool writable : {true, false}) {
        const fs::path folder = scratch.path() / (writable ? "open" : "locked");
        fs::create_directories(folder);
        SettingsStore store((folder / "settings.conf").string());
        // Loaded while the path is still free. Were the folder already there, save() would refuse
        // because the file could not be read, and the failed replacement would not be tried.
        store.load();
        // A folder the file cannot replace its old self in: a folder in its place.
        if (!writable)
            fs::create_directories(folder / "settings.conf" / "inside");
        store.remember(SettingKey::mirrors, fivePassesNoMirrors());
        testing::internal::CaptureStderr();
        EXPECT_EQ(store.save(), writable);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(freePlaces(), before) << writable;
    }
}

TEST(SettingsStoreTest, BadLinesAreToldOnceEachAndKeptWhenOtherKeysAreWritten)
{
    ScratchDirectory scratch;
    const fs::path path = scratch.path() / "settings.conf";
    const std::string text = "# mine\npasses = eleven\ncolour = mauve\nvolume = loud\nmirrors = on\n";
    write(path, text);
    SettingsStore store(path.string());
    const std::string lines = said([](SettingsStore& s) { s.load(); }, store);
    // Two lines for three odd ones: the unknown key colour is passed over in silence, while passes
    // and volume have values that do not fit. The comment counts in the line numbers, hence 2 and
    // 4.
    EXPECT_EQ(lineCount(lines), 2) << lines;
    EXPECT_NE(lines.find(path.string() + ":2: passes must be a whole number from 1 to 10"),
              std::string::npos) << lines;
    EXPECT_NE(lines.find(path.string() + ":4: volume must be a number of dB from -30 to 12"),
              std::string::npos) << lines;
    EXPECT_EQ(store.values(), Settings{});

    store.remember(SettingKey::mirrors, fivePassesNoMirrors());
    EXPECT_TRUE(store.save());
    // Only the mirrors line differs from the text written above; the comment, the bad values and
    // the unknown key stay in their places.
    EXPECT_EQ(contents(path), "# mine\npasses = eleven\ncolour = mauve\nvolume = loud\nmirrors = off\n");
}

TEST(SettingsStoreTest, AFileLeftAsItWasIsNotWrittenAndKeepsItsPermissions)
{
    ScratchDirectory scratch;
    const fs::path path = scratch.path() / "settings.conf";
    write(path, "passes = 5\nmirrors = on\n");
    // Not the owner-only mode a new file is made with, so the replacement must copy it.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    SettingsStore store(path.string());
    store.load();
    Settings same = store.values();
    store.remember(SettingKey::passes, same);  // 4 then 5 again: back where it was
    EXPECT_TRUE(store.save());
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A replaced file gets a new inode, so the same number means the file was left alone, even
    // though save() returned true.
    EXPECT_EQ(after.st_ino, before.st_ino) << "rewritten with nothing changed";

    store.remember(SettingKey::mirrors, fivePassesNoMirrors());
    EXPECT_TRUE(store.save());
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(contents(path), "passes = 5\nmirrors = off\n");
}

// Renaming a new file over the path itself would turn the link into a plain file and leave the
// linked one out of date, so the replacement has to happen where the link points.
TEST(SettingsStoreTest, ALinkStaysALinkToTheFileItNames)
{
    ScratchDirectory scratch;
    const fs::path kept = scratch.path() / "dotfiles" / "prismoth.conf";
    const fs::path path = scratch.path() / "config" / "prismoth" / "settings.conf";
    write(kept, "passes = 2\n");
    fs::create_directories(path.parent_path());
    fs::create_symlink(kept, path);
    SettingsStore store(path.string());
    store.load();
    EXPECT_EQ(store.values().passes, 2);
    store.remember(SettingKey::passes, fivePassesNoMirrors());
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(contents(kept), "passes = 5\n");
}

// What cannot be read is said in one line, the defaults rule, and it is never written over.
TEST(SettingsStoreTest, WhatCannotBeReadOrWrittenIsOneLineAndNoHarm)
{
    ScratchDirectory scratch;
    const struct {
        const char* name;
        void (*make)(const fs::path& path);
        const char* loadSays;  // empty: the load is quiet
        const char* saveSays;
    } cases[] = {
        {"a directory in its place", [](const fs::path& p) { fs::create_directories(p / "x"); },
         "Is a directory", "could not be read"},
        {"a FIFO in its place",
         [](const fs::path& p) {
             fs::create_directories(p.parent_path());
             // The assertion leaves only this lambda, not the test. A plain open for reading would
             // wait here for a writer, so a load that did not look at the file's type could hang.
             ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
         },
         "not a regular file", "could not be read"},
        {"a file in the place of its folder",
         [](const fs::path& p) { write(p.parent_path().parent_path() / "prismoth", "x"); },
         "Not a directory", "could not be read"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered folder for each case keeps one obstacle out of the next one's way.
        const fs::path path = scratch.path() / std::to_string(++n) / "prismoth" / "settings.conf";
        c.make(path);
        SettingsStore store(path.string());
        const std::string loaded = said([](SettingsStore& s) { s.load(); }, store);
        EXPECT_EQ(lineCount(loaded), 1) << loaded;
        EXPECT_NE(loaded.find(path.string()), std::string::npos) << loaded;
        EXPECT_NE(loaded.find(c.loadSays), std::string::npos) << loaded;
        EXPECT_TRUE(store.found()) << "no first-start hint over a file that is there";
        EXPECT_EQ(store.values(), Settings{});
        // Without a changed value save() would have nothing to write and would return true, so the
        // refusal would not show.
        store.remember(SettingKey::passes, fivePassesNoMirrors());
        ::testing::internal::CaptureStderr();
        const bool saved = store.save();
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(saved);
        EXPECT_EQ(lineCount(written), 1) << written;
        EXPECT_NE(written.find(c.saveSays), std::string::npos) << written;
    }
}

TEST(SettingsStoreTest, AFolderThatCannotBeMadeIsOneLine)
{
    // Root may write anywhere on disk; no one can make a folder in /proc.
    SettingsStore store("/proc/self/prismoth/settings.conf");
    // A missing folder is no different from a missing file: the load is quiet and only the save
    // has something to report.
    EXPECT_EQ(said([](SettingsStore& s) { s.load(); }, store), "");
    EXPECT_FALSE(store.found());
    store.remember(SettingKey::mirrors, fivePassesNoMirrors());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(store.save());
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(written), 1) << written;
    EXPECT_NE(written.find("cannot save the settings to /proc/self/prismoth/settings.conf"),
              std::string::npos) << written;
}

TEST(SettingsStoreTest, NoPathKeepsNothing)
{
    // The empty path is what pathFrom() gives when neither variable names an absolute folder. The
    // load says so in one line and the defaults stay.
    SettingsStore store("");
    const std::string loaded = said([](SettingsStore& s) { s.load(); }, store);
    EXPECT_EQ(lineCount(loaded), 1) << loaded;
    EXPECT_EQ(store.values(), Settings{});
}

}  // namespace
