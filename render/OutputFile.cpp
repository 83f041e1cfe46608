// See OutputFile.h. POSIX file calls; renameat2's no-replace where the file system has it.
#include "render/OutputFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Moves `from` to `to` unless `to` exists. Without renameat2 (older kernels, some file
// systems) a hard link does the same, and where links are refused too, a checked rename.
int renameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -1;
    if (link(from, to) == 0) {
        unlink(from);
        return 0;
    }
    if (errno == EEXIST)
        return -1;
    struct stat existing {};
    if (lstat(to, &existing) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

}  // namespace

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

std::string OutputFile::hiddenPattern(const std::string& target)
{
    const std::size_t slash = target.find_last_of('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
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
    std::string pattern = hiddenPattern(target);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemps(name.data(), 5);
    if (fd < 0) {
        error_ = "cannot write in " + folder + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    hidden_ = name.data();
    return true;
}

bool OutputFile::commit()
{
    if (hidden_.empty())
        return false;
    if (renameNoReplace(hidden_.c_str(), target_.c_str()) != 0) {
        const int why = errno;
        if (why == EEXIST) {
            error_ = target_ + " was made by someone else meanwhile; the video stays in " + hidden_;
            hidden_.clear();
        } else {
            error_ = "cannot name the video " + target_ + ": " + std::strerror(why);
        }
        return false;
    }
    hidden_.clear();
    return true;
}

void OutputFile::discard()
{
    if (!hidden_.empty())
        unlink(hidden_.c_str());
    hidden_.clear();
}
