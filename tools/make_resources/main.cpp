// make_resources: writes the program's pictures and tabla strokes into a folder.
// Usage: make_resources <output folder>
#include "tools/make_resources/ButtonAtlas.h"
#include "tools/make_resources/JpegWriter.h"
#include "tools/make_resources/Strokes.h"
#include "tools/make_resources/Wordmark.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>  // JPEG_APP0; after <cstdio>, which it needs

namespace {

// Renders each picture or sound in memory, turns it into bytes and hands those to one writing
// routine. The button atlas gives a colour and a mask JPEG, the wordmark a grey JPEG, and each
// stroke a raw file. One flag gathers the failures, so a file that cannot be written does not stop
// the later ones but still makes the exit code 1.
bool writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also shows up here, because writing to a stream that did not open leaves it
    // failed.
    if (!out) {
        std::fprintf(stderr, "make_resources: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_resources <output folder>\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "make_resources: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }

    bool ok = true;
    ButtonAtlas atlas = renderButtonAtlas();
    // The call stands to the left of `&& ok`; the other way round, an earlier failure would skip
    // the write.
    ok = writeFile(folder / "JPEG_BUTTONS_RGB.jpg",
                   compressJpeg(atlas.colour, atlas.width, atlas.height, 3, JpegOptions{})) && ok;
    ok = writeFile(folder / "JPEG_BUTTONS_MASK.jpg",
                   compressJpeg(atlas.mask, atlas.width, atlas.height, 1, JpegOptions{})) && ok;

    Wordmark logo = renderWordmark("Prismoth", 256, 64);
    if (logo.grey.empty()) {
        ok = false;
    } else {
        // Restart markers and extra segments that a decoder must step over.
        JpegOptions options;
        options.restartInterval = 32;
        // The lengths are given because the text holds a zero byte, where a plain C string would
        // end: 8 letters, the zero and 8 more make 17.
        options.markers = {{JPEG_APP0 + 1, std::string("Prismoth\0wordmark", 17)},
                           {JPEG_APP0 + 13, std::string("Prismoth\0opacity in grey", 25)},
                           {JPEG_APP0 + 14, std::string("Prismoth\0white on black", 24)}};
        ok = writeFile(folder / "LOGO_MASK.jpg",
                       compressJpeg(logo.grey, logo.width, logo.height, 1, options)) && ok;
    }

    for (const Stroke& stroke : makeStrokes())
        ok = writeFile(folder / (stroke.name + ".raw"), bigEndianBytes(stroke.samples)) && ok;
    return ok ? 0 : 1;
}
