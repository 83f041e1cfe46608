/*
 * Checks the mode a user's file gets under different umasks, and that the sync calls report
 * failure through their result and errno.
 */
#include "common/FileSync.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>

#include "tests/support/ScratchDirectory.h"

namespace {

// The mode is 0666 without the mask's bits: 027 leaves 0640, and 0111 takes away nothing that was
// there.
TEST(FileSync, UserFileModeIsWhatTheUmaskLeavesOfReadAndWriteForAll)
{
    struct Case {
        mode_t mask, mode;
    } cases[] = {
        {022, 0644}, {002, 0664}, {077, 0600}, {027, 0640}, {0, 0666}, {0777, 0}, {0111, 0666},
    };
    const mode_t before = umask(022);
    for (const Case& c : cases) {
        umask(c.mask);
        EXPECT_EQ(userFileMode(), c.mode) << std::oct << c.mask;
        // Read without being changed.
        EXPECT_EQ(umask(c.mask), c.mask) << std::oct << c.mask;
    }
    umask(before);
}

TEST(FileSync, SaysWhenThereIsNothingToSync)
{
    ScratchDirectory scratch;
    std::ofstream("here") << "data";
    // Each call waits in a lambda until errno has been cleared. For syncFolderOf() only the folder
    // has to exist, so "/here" and "./x" succeed without such files.
    struct Case {
        const char* what;
        bool synced;
        int error;
        bool (*sync)();
    } cases[] = {
        {"a closed descriptor", false, EBADF, [] { return syncFile(-1); }},
        {"a file", true, 0, [] { return syncPath("here"); }},
        {"a missing file", false, ENOENT, [] { return syncPath("gone"); }},
        {"the folder of a bare name", true, 0, [] { return syncFolderOf("here"); }},
        {"the root", true, 0, [] { return syncFolderOf("/here"); }},
        {"a folder by its path", true, 0, [] { return syncFolderOf("./x"); }},
        {"a missing folder", false, ENOENT, [] { return syncFolderOf("gone/here"); }},
        {"a file taken for a folder", false, ENOTDIR, [] { return syncFolderOf("here/x"); }},
    };
    for (const Case& c : cases) {
        // Cleared so that an error left by an earlier case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(c.sync(), c.synced) << c.what;
        // A call that succeeds may still leave errno changed, so it is read only after a failure.
        if (!c.synced) {
            EXPECT_EQ(errno, c.error) << c.what;
        }
    }
}

}  // namespace
