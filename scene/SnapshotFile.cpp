// The file side of the snapshot: a new file made exclusively (POSIX open), written as
// PNG through libpng (which compresses through zlib).
#include "scene/SnapshotFile.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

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

// Creates the first free name from number on, exclusively: O_EXCL also refuses a
// symbolic link in the name's place, dangling or not, instead of following it. Null
// after one line on stderr; number and fileName tell the name taken.
std::FILE* createNewFile(int width, int height, int& number, std::string& fileName)
{
    int candidate = number;
    for (int tries = 0; tries < snapshotNameTries; ++tries) {
        fileName = snapshotFileName(width, height, candidate);
        const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            std::FILE* file = fdopen(fd, "wb");
            if (!file) {
                std::fprintf(stderr, "Snapshot: cannot write %s: %s\n", fileName.c_str(),
                             std::strerror(errno));
                close(fd);
                unlink(fileName.c_str());
                return nullptr;
            }
            number = candidate;
            return file;
        }
        if (errno != EEXIST) {
            std::fprintf(stderr, "Snapshot: cannot create %s: %s\n", fileName.c_str(),
                         std::strerror(errno));
            return nullptr;
        }
        if (candidate == INT_MAX)
            break;
        ++candidate;
    }
    std::fprintf(stderr, "Snapshot: no free name from %s to %s, nothing saved\n",
                 snapshotFileName(width, height, number).c_str(), fileName.c_str());
    return nullptr;
}

}  // namespace

bool saveSnapshotPng(int width, int height, int& number, const unsigned char* rgbBottomUp)
{
    if (width <= 0 || height <= 0 || !rgbBottomUp)
        return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    for (int i = 0; i < height; ++i)
        rows[i] = const_cast<png_bytep>(rgbBottomUp + (height - 1 - i) * stride);

    PngWrite w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png || !(w.info = png_create_info_struct(w.png))) {
        std::fprintf(stderr, "Snapshot: out of memory, %s not saved\n",
                     snapshotFileName(width, height, number).c_str());
        return false;
    }
    std::string fileName;
    w.file = createNewFile(width, height, number, fileName);
    if (!w.file)
        return false;
    errno = 0;  // the name search leaves EEXIST behind
    std::vector<char> title(fileName.begin(), fileName.end());
    title.push_back('\0');
    bool ok = writeRows(w, title.data(), width, height, rows.data());
    // A full disk may only show when the buffered tail is flushed.
    if (ok && std::fflush(w.file) != 0)
        ok = false;
    const int writeError = ok ? 0 : (errno ? errno : EIO);
    const bool closed = std::fclose(w.file) == 0;
    w.file = nullptr;
    if (ok && closed)
        return true;
    std::fprintf(stderr, "Snapshot: cannot write %s: %s\n", fileName.c_str(),
                 std::strerror(writeError ? writeError : errno));
    // The file this call created, and nothing else, goes again.
    unlink(fileName.c_str());
    return false;
}
