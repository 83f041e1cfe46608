// See OutputFile.h. POSIX file calls; renameat2's no-replace where the file system has it.
#include "render/OutputFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/FileSync.h"
#include "common/UnfinishedFiles.h"
#include "render/AvError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace {

// ".", the name, and ".XXXXXX.part" around it.
constexpr std::size_t hiddenExtra = 13;

}  // namespace

int OutputFile::renameat2NoReplace(const char* from, const char* to)
{
    return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Without renameat2 (older kernels, some file systems) a hard link does the same, and
// where links are refused too, a checked rename.
bool OutputFile::moveToTarget()
{
    const char* from = hidden_.c_str();
    const char* to = target_.c_str();
    if (renameNoReplace_(from, to) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (link(from, to) == 0) {
        unlink(from);
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat existing {};
    if (lstat(to, &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from, to) == 0;
}

OutputFile::~OutputFile()
{
    discard();
}

std::string OutputFile::folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string OutputFile::hiddenPattern(const std::string& target, std::size_t nameMax)
{
    const std::size_t slash = target.find_last_of('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // A legal name never fails for want of room for the hidden one's additions.
    if (nameMax > hiddenExtra && name.size() + hiddenExtra > nameMax) {
        std::size_t keep = nameMax - hiddenExtra;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    return folder + "." + name + ".XXXXXX.part";
}

bool OutputFile::create(const std::string& target)
{
    target_ = target;
    const std::size_t slash = target.find_last_of('/');
    if (target.empty() || slash == target.size() - 1) {
        error_ = "'" + target + "' names no file";
        return false;
    }
    struct stat existing {};
    if (lstat(target.c_str(), &existing) == 0) {
        error_ = target + " already exists; it is not replaced";
        return false;
    }
    const std::string folder = folderOf(target);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        error_ = "no folder " + folder + " to write " + target + " in";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error_ = folder + " is not a folder";
        return false;
    }
    const long nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    std::string pattern = hiddenPattern(target, nameMax > 0 ? static_cast<std::size_t>(nameMax) : 255);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemps(name.data(), 5, O_CLOEXEC);
    if (fd < 0) {
        error_ = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    hidden_ = name.data();
    held_ = holdUnfinished(hidden_, "prismoth: stopped again before " + target + " was finished; no video made",
                           "prismoth: stopped again; " + target + " is complete");
    // mkstemps makes the file the owner's alone; a video is the person's, as cp makes it.
    const bool moded = fchmod(fd, userFileMode()) == 0;
    const int why = errno;
    close(fd);
    if (!moded) {
        error_ = "cannot write in " + folder + ": " + std::strerror(why);
        discard();
        return false;
    }
    return true;
}

bool OutputFile::commit()
{
    if (hidden_.empty())
        return false;
    // On the disk before it takes the name, so a crash never leaves a short file there.
    if (!syncPath(hidden_)) {
        error_ = "cannot write the video: " + avErrorText(AVERROR(errno));
        return false;
    }
    if (!moveToTarget()) {
        const int why = errno;
        if (why == EEXIST) {
            error_ = target_ + " was made by someone else meanwhile; the video stays in " + hidden_;
            letGoUnfinished(held_);
            held_ = -1;
            hidden_.clear();
        } else {
            error_ = "cannot name the video " + target_ + ": " + std::strerror(why);
        }
        return false;
    }
    markFinished(held_);
    hidden_.clear();
    // The new name lasts with its folder; the video is complete either way.
    syncFolderOf(target_);
    return true;
}

void OutputFile::discard()
{
    // Let go first: a file gone while held reads as one that took its final name.
    letGoUnfinished(held_);
    held_ = -1;
    if (!hidden_.empty())
        unlink(hidden_.c_str());
    hidden_.clear();
}
