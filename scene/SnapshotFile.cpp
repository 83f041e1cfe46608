// The file side of the snapshot: written as PNG through libpng (which compresses through
// zlib) under a passing name, then given its own name without replacing anything there,
// so no one ever sees half a snapshot.
#include "scene/SnapshotFile.h"
#include "common/StderrLines.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/FileSync.h"
#include "common/UnfinishedFiles.h"

std::string snapshotFileName(int width, int height, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, "snap_%03d_x_%03d_%d.png", width, height, number);
    return name;
}

namespace {

// Everything one write holds, released on every path by the destructor.
struct PngWrite {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;

    ~PngWrite()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file)
            std::fclose(file);
    }
};

// libpng's errors longjmp back here, so this frame holds nothing with a destructor.
bool writeRows(PngWrite& w, char* title, int width, int height, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    // No write function: libpng writes and flushes through the file itself.
    png_set_write_fn(w.png, w.file, nullptr, nullptr);
    png_set_IHDR(w.png, w.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_text text[3];
    std::memset(text, 0, sizeof text);
    char titleKey[] = "Title", author[] = "Author", description[] = "Description";
    char authorText[] = "Tavolund", descriptionText[] = "Kaleidoscope Snapshot";
    text[0] = {PNG_TEXT_COMPRESSION_NONE, titleKey, title, 0, 0, nullptr, nullptr};
    text[1] = {PNG_TEXT_COMPRESSION_NONE, author, authorText, 0, 0, nullptr, nullptr};
    text[2] = {PNG_TEXT_COMPRESSION_zTXt, description, descriptionText, 0, 0, nullptr, nullptr};
    png_set_text(w.png, w.info, text, 3);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, w.info);
    return true;
}

// A new file for the picture under a name of its own in the same folder, made
// exclusively; it takes the snapshot's name only once written. Null after one line on
// stderr, which names the snapshot.
std::FILE* createPartFile(const std::string& fileName, std::string& partName)
{
    for (int k = 0;; ++k) {
        partName = "." + fileName + "." + std::to_string(getpid()) + "-" + std::to_string(k) + ".part";
        const int fd = open(partName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::FILE* file = fdopen(fd, "wb");
            if (file)
                return file;
            sayOnStderrf("Snapshot: cannot write %s: %s", fileName.c_str(),
                         std::strerror(errno));
            close(fd);
            unlink(partName.c_str());
            return nullptr;
        }
        if (errno != EEXIST || k == 100) {
            sayOnStderrf("Snapshot: cannot create %s: %s", fileName.c_str(),
                         std::strerror(errno));
            return nullptr;
        }
    }
}

// Gives the written file its name, unless something has that name by now: neither call
// replaces anything, a symbolic link included. A file system that cannot rename without
// replacing still links.
bool placeFile(const std::string& partName, const std::string& fileName)
{
    if (renameat2(AT_FDCWD, partName.c_str(), AT_FDCWD, fileName.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    if (link(partName.c_str(), fileName.c_str()) != 0)
        return false;
    unlink(partName.c_str());
    return true;
}

enum class Outcome { saved, taken, failed };

// The passing file held for a hard stop while it is there, its handle published.
class HeldPart {
public:
    HeldPart(const std::string& partName, const std::string& fileName, std::atomic<int>* published)
        : handle_(holdUnfinished(partName, "Snapshot: stopped again before " + fileName +
                                               " was finished; not saved", "")),
          published_(published)
    {
        if (published_)
            published_->store(handle_);
    }
    ~HeldPart()
    {
        if (published_)
            published_->store(-1);
        letGoUnfinished(handle_);
    }
    HeldPart(const HeldPart&) = delete;
    HeldPart& operator=(const HeldPart&) = delete;

private:
    const int handle_;
    std::atomic<int>* const published_;
};

// Writes the picture and puts it under fileName; `taken` when that name was taken
// meanwhile. Nothing of this attempt is left behind unless saved.
Outcome writeAndPlace(const std::string& fileName, int width, int height, png_bytep* rows,
                      std::atomic<int>* held)
{
    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png || !(w.info = png_create_info_struct(w.png))) {
        sayOnStderrf("Snapshot: out of memory, %s not saved", fileName.c_str());
        return Outcome::failed;
    }
    std::string partName;
    w.file = createPartFile(fileName, partName);
    if (!w.file)
        return Outcome::failed;
    std::optional<HeldPart> part(std::in_place, partName, fileName, held);
    errno = 0;  // libpng's failures need not set it; what is left over would mislead
    std::vector<char> title(fileName.begin(), fileName.end());
    title.push_back('\0');
    bool ok = writeRows(w, title.data(), width, height, rows);
    // A full disk may only show when the buffered tail is flushed; the data is on the
    // disk before the picture takes its name, so a crash leaves no short file there.
    if (ok && (std::fflush(w.file) != 0 || !syncFile(fileno(w.file))))
        ok = false;
    const int writeError = ok ? 0 : (errno ? errno : EIO);
    const bool closed = std::fclose(w.file) == 0;
    w.file = nullptr;
    if (!ok || !closed) {
        sayOnStderrf("Snapshot: cannot write %s: %s", fileName.c_str(),
                     std::strerror(writeError ? writeError : errno));
        unlink(partName.c_str());
        return Outcome::failed;
    }
    if (placeFile(partName, fileName)) {
        part.reset();
        // The name lasts with its folder; the picture is whole either way.
        syncFolderOf(fileName);
        return Outcome::saved;
    }
    const int placeError = errno;
    unlink(partName.c_str());
    if (placeError == EEXIST)
        return Outcome::taken;
    sayOnStderrf("Snapshot: cannot create %s: %s", fileName.c_str(),
                 std::strerror(placeError));
    return Outcome::failed;
}

}  // namespace

bool saveSnapshotPng(int width, int height, int& number, const unsigned char* rgbBottomUp,
                     std::atomic<int>* held)
{
    if (width <= 0 || height <= 0 || !rgbBottomUp)
        return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(rgbBottomUp + (height - 1 - i) * stride);

    // The first free name from number on; one taken while the picture was written is
    // passed over like the others.
    std::string fileName;
    int candidate = number;
    for (int tries = 0; tries < snapshotNameTries; ++tries) {
        fileName = snapshotFileName(width, height, candidate);
        struct stat st;
        if (lstat(fileName.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                sayOnStderrf("Snapshot: cannot create %s: %s", fileName.c_str(),
                             std::strerror(errno));
                return false;
            }
            const Outcome outcome = writeAndPlace(fileName, width, height, rows.data(), held);
            if (outcome == Outcome::saved)
                number = candidate;
            if (outcome != Outcome::taken)
                return outcome == Outcome::saved;
        }
        if (candidate == INT_MAX)
            break;
        ++candidate;
    }
    sayOnStderrf("Snapshot: no free name from %s to %s, nothing saved",
                 snapshotFileName(width, height, number).c_str(), fileName.c_str());
    return false;
}
