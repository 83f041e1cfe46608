// The PNG side of the snapshot, on libpng (which compresses through zlib).
#include "scene/SnapshotFile.h"

#include <png.h>

#include <cerrno>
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

}  // namespace

bool writeSnapshotPng(const std::string& fileName, int width, int height,
                      const unsigned char* rgbBottomUp)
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
        std::fprintf(stderr, "Snapshot: out of memory, %s not saved\n", fileName.c_str());
        return false;
    }
    w.file = std::fopen(fileName.c_str(), "wb");
    if (!w.file) {
        std::fprintf(stderr, "Snapshot: cannot create %s: %s\n", fileName.c_str(),
                     std::strerror(errno));
        return false;
    }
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
    std::remove(fileName.c_str());
    return false;
}
