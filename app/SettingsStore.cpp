/*
 * Carries the settings text from disk into a SettingsFile and back, with state_ recording how the
 * reading went. load has to come before save, since state_ starts as missing and save would then
 * replace a file it never read. remember edits only the text in memory; save writes it to a
 * temporary file, syncs that and renames it over the target, so a failure before the rename leaves
 * the old file whole.
 */
#include "app/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/FileSync.h"
#include "common/UnfinishedFiles.h"

namespace fs = std::filesystem;

namespace {

// What a file the program makes starts with, for whoever opens it.
constexpr const char* header =
    "# Prismoth's settings, kept from one run to the next: what keys change is saved here\n"
    "# at the end of the run. passes = 1 to 10; mirrors, glide, sound, listen = on or off;\n"
    "# volume = dB from -30 to 12; fps = frames a second at most, 0 for the display's\n"
    "# rate. See man 6 prismoth.\n";

bool writeAll(int fd, const std::string& text)
{
    // write may take only part of the text, so done marks where to go on. A result of 0 counts as
    // failure, as retrying it could loop forever.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The whole of a regular file; false with errno set otherwise. Opened without blocking,
// so a FIFO in the file's place is refused, not waited on.
bool readRegularFile(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        // EINVAL is the code that reason() words as "not a regular file"; a directory keeps the
        // system's own message.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ok = false;
    }
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // close may change errno, and load needs it to tell a missing file from an unreadable one.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

const char* reason(int error)
{
    return error == EINVAL ? "not a regular file" : std::strerror(error);
}

}  // namespace

std::string SettingsStore::pathFrom(const char* configHome, const char* home)
{
    // A relative XDG_CONFIG_HOME is to be ignored, as if unset.
    if (configHome && configHome[0] == '/')
        return (fs::path(configHome) / "prismoth" / "settings.conf").string();
    if (home && home[0] == '/')
        return (fs::path(home) / ".config" / "prismoth" / "settings.conf").string();
    // load turns an empty path into the unreadable state, so save writes nothing.
    return {};
}

SettingsStore::SettingsStore(std::string path) : path_(std::move(path)) {}

void SettingsStore::load()
{
    if (path_.empty()) {
        state_ = State::unreadable;
        std::fprintf(stderr, "Prismoth: neither XDG_CONFIG_HOME nor HOME names a folder for the "
                             "settings; starting with the defaults, and they are not kept\n");
        return;
    }
    std::string text;
    if (!readRegularFile(path_, text)) {
        // Only a file that does not exist may be created later. The header becomes its starting
        // text, and it reaches the disk only if a key is remembered.
        if (errno == ENOENT) {
            state_ = State::missing;
            file_ = SettingsFile(header);
            return;
        }
        state_ = State::unreadable;
        std::fprintf(stderr, "Prismoth: cannot read the settings in %s: %s; starting with the defaults\n",
                     path_.c_str(), reason(errno));
        return;
    }
    state_ = State::read;
    readText_ = text;
    file_ = SettingsFile(text);
    for (const SettingsFile::Problem& problem : file_.problems())
        std::fprintf(stderr, "Prismoth: %s:%d: %s; the line is ignored\n", path_.c_str(),
                     problem.line, problem.message.c_str());
}

void SettingsStore::remember(SettingKey key, const Settings& now)
{
    file_.set(key, now);
    remembered_ = true;
}

bool SettingsStore::save()
{
    if (!remembered_)
        return true;
    if (state_ == State::unreadable) {
        // With an empty path load has already said that settings are not kept, so save fails
        // without a second line.
        if (!path_.empty())
            std::fprintf(stderr, "Prismoth: the settings are not saved: %s could not be read\n",
                         path_.c_str());
        return false;
    }
    const std::string text = file_.text();
    // Setting a key to what its line already says leaves the text equal, and the file is not
    // touched. A missing file is written in any case.
    if (state_ == State::read && text == readText_)
        return true;

    // A link to the file (kept with someone's other configuration) stays a link.
    std::error_code error;
    fs::path target = path_;
    if (fs::is_symlink(target, error)) {
        const fs::path resolved = fs::canonical(target, error);
        if (!error)
            target = resolved;
    }
    const auto fail = [this](const char* why) {
        std::fprintf(stderr, "Prismoth: cannot save the settings to %s: %s\n", path_.c_str(), why);
        return false;
    };
    fs::create_directories(target.parent_path(), error);
    if (error)
        return fail(error.message().c_str());

    // The temporary sits beside the target because rename cannot cross file systems. mkostemp
    // replaces the six X's in place, so the string then holds the real name for the calls below.
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));
    // A second quit signal while the disk is slow must not leave the temporary behind.
    const int held = holdUnfinished(temporary, "Prismoth: stopped again; the settings are not saved", "");
    struct stat old {};
    bool ok = writeAll(fd, text) && syncFile(fd);
    // A file replaced keeps its permissions; a new one is the owner's alone, as made.
    if (ok && ::stat(target.c_str(), &old) == 0)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    // Kept before close, which may change errno.
    const int writeError = errno;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        // When ok still holds, it was the rename that failed and errno is its own; otherwise the
        // cause is the earlier writeError. It is copied before the cleanup calls can change errno.
        const int saved = ok ? errno : writeError;
        letGoUnfinished(held);
        ::unlink(temporary.c_str());
        return fail(std::strerror(saved));
    }
    // Released only after the rename, when the temporary name no longer exists.
    letGoUnfinished(held);
    // The rename itself reaches the disk with the folder.
    syncFolderOf(target.string());
    // The saved text is the new baseline, so a second save with nothing changed writes nothing.
    readText_ = text;
    state_ = State::read;
    remembered_ = false;
    return true;
}
