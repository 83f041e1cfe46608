// Decoding embedded JPEG pictures from memory: the merged atlas layout, the grey logo,
// and clean failure for damaged or cut-short data (run under AddressSanitizer, a read
// past the bytes would show).
#include "scene/ImageLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scene/JpegMemorySource.h"

namespace {

// A missing resource is recorded as a failure under its name, and the test goes on with an empty
// block instead of dereferencing an empty optional.
ResourceBytes fixture(const char* name)
{
    const auto r = findResource(name);
    EXPECT_TRUE(r.has_value()) << name;
    return r ? *r : ResourceBytes{nullptr, 0};
}

// Owns what a successful decoding leaves.
struct Decoded : MaskedImage {
    // free accepts null, which is what a failed decoding leaves in pixels.
    ~Decoded() { std::free(pixels); }
};

// Calls the source manager's callbacks by hand, as libjpeg would while reading; no picture is
// parsed, so the ten zero bytes serve only as addresses and counts.
TEST(JpegMemorySource, SkipsStopAtTheEndAndRunningDryGivesAnEndMarker)
{
    static const unsigned char bytes[10] = {};
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_decompress, which already reports
    // its own failures through cinfo.err.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    MemorySource* source = memOpen(bytes, sizeof bytes);
    useMemorySource(&cinfo, source);
    jpeg_source_mgr* src = cinfo.src;
    ASSERT_NE(src, nullptr);
    EXPECT_EQ(src->next_input_byte, bytes);
    EXPECT_EQ(src->bytes_in_buffer, 10u);

    src->skip_input_data(&cinfo, 4);
    EXPECT_EQ(src->next_input_byte, bytes + 4);
    EXPECT_EQ(src->bytes_in_buffer, 6u);
    // A negative or zero skip must leave the position alone: after the skip of 4, 6 of the 10
    // bytes remain, and still do here.
    src->skip_input_data(&cinfo, -3);
    src->skip_input_data(&cinfo, 0);
    EXPECT_EQ(src->bytes_in_buffer, 6u);
    // Only 6 bytes are left, so a skip of 100 stops at bytes + 10 and the count goes to 0 instead
    // of wrapping round.
    src->skip_input_data(&cinfo, 100);
    EXPECT_EQ(src->next_input_byte, bytes + 10);
    EXPECT_EQ(src->bytes_in_buffer, 0u);
    // Reaching the end exactly is not yet running dry; that is noted only once more input is asked
    // for, by the fill below.
    EXPECT_FALSE(memorySourceRanDry(&cinfo));

    testing::internal::CaptureStderr();
    EXPECT_TRUE(src->fill_input_buffer(&cinfo));
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());  // libjpeg's warning
    // Fatal, because the next lines index these two bytes: FF and the end-of-image code, which let
    // libjpeg finish instead of waiting for more data.
    ASSERT_EQ(src->bytes_in_buffer, 2u);
    EXPECT_EQ(src->next_input_byte[0], 0xFF);
    EXPECT_EQ(src->next_input_byte[1], JPEG_EOI);
    EXPECT_TRUE(memorySourceRanDry(&cinfo));
    EXPECT_EQ(cinfo.err->num_warnings, 1);

    // A second picture on the same decompressor re-points the same record.
    useMemorySource(&cinfo, source);
    EXPECT_EQ(cinfo.src, src);
    EXPECT_EQ(src->bytes_in_buffer, 10u);
    // The mark must be cleared along with the position, or a whole second picture would be taken
    // for one cut short.
    EXPECT_FALSE(memorySourceRanDry(&cinfo));
    // The decompressor goes first, as it was set to read through the source until destroyed.
    jpeg_destroy_decompress(&cinfo);
    memClose(source);
}

// JPEG is lossy, so the expected bytes come from decoding the same two pictures separately, not
// from constants.
TEST(ImageDecoding, MergesColourAndMaskIntoRgbaWithTheMaskAsAlpha)
{
    Decoded merged, colour, mask;
    ASSERT_TRUE(decodeMaskedImage(merged, fixture("IMG_COLOUR"), fixture("IMG_MASK")));
    ASSERT_TRUE(decodeImage(colour, fixture("IMG_COLOUR")));
    ASSERT_TRUE(decodeImage(mask, fixture("IMG_MASK")));
    EXPECT_EQ(merged.bitsPerPixel, 32u);
    EXPECT_EQ(colour.bitsPerPixel, 24u);
    EXPECT_EQ(mask.bitsPerPixel, 8u);
    ASSERT_EQ(merged.width, 32u);
    ASSERT_EQ(merged.height, 16u);
    EXPECT_EQ(merged.texture, 0u);
    // Pixel p starts at byte 4p in the merged picture, 3p in the colour one and p in the mask: p =
    // 33 (x 1, y 1) compares bytes 132 to 134 with 99 to 101, and 135 with mask byte 33.
    for (std::uint32_t p = 0; p < 32 * 16; ++p) {
        const unsigned char* m = merged.pixels + 4 * p;
        ASSERT_EQ(m[0], colour.pixels[3 * p]) << p;
        ASSERT_EQ(m[1], colour.pixels[3 * p + 1]) << p;
        ASSERT_EQ(m[2], colour.pixels[3 * p + 2]) << p;
        ASSERT_EQ(m[3], mask.pixels[p]) << p;
    }
    // The fixture's quadrants: red left, green top; the mask a ramp from black.
    const auto at = [&](int x, int y) { return merged.pixels + 4 * (y * 32 + x); };
    // The comparison above would also pass if all the decodings were flipped or had their channels
    // swapped; these points pin the orientation and channel order, with wide margins for
    // compression loss.
    EXPECT_GT(at(4, 4)[0], 180);
    EXPECT_LT(at(28, 4)[0], 80);
    EXPECT_GT(at(4, 4)[1], 160);
    EXPECT_LT(at(4, 12)[1], 80);
    EXPECT_LT(at(0, 8)[3], 8);
    EXPECT_GT(at(31, 8)[3], 240);
}

TEST(ImageDecoding, AShortMaskLeavesTheRemainingRowsTransparent)
{
    Decoded merged;
    ASSERT_TRUE(decodeMaskedImage(merged, fixture("IMG_COLOUR"), fixture("IMG_MASK_SHORT")));
    // The mask covers the upper 8 of the 16 rows. Those are near white within compression loss,
    // while the rows below must be exactly 0, since they come from no decoded data.
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 32; ++x) {
            const unsigned alpha = merged.pixels[4 * (y * 32 + x) + 3];
            if (y < 8)
                ASSERT_GT(alpha, 240u) << x << "," << y;
            else
                ASSERT_EQ(alpha, 0u) << x << "," << y;
        }
}

// Exact equality is fair here: restart markers only reset the entropy decoder between blocks of
// data, and application segments carry no pixels.
TEST(ImageDecoding, RestartMarkersAndApplicationSegmentsDoNotChangeThePicture)
{
    Decoded plain, marked;
    ASSERT_TRUE(decodeImage(plain, fixture("IMG_LOGO_PLAIN")));
    ASSERT_TRUE(decodeImage(marked, fixture("IMG_LOGO_MARKED")));
    EXPECT_EQ(marked.bitsPerPixel, 8u);
    ASSERT_EQ(marked.width, plain.width);
    ASSERT_EQ(marked.height, plain.height);
    EXPECT_EQ(std::vector<unsigned char>(marked.pixels, marked.pixels + 64 * 16),
              std::vector<unsigned char>(plain.pixels, plain.pixels + 64 * 16));
}

TEST(ImageDecoding, DamagedShortOrMismatchedPicturesFailWithAMessageAndNoPixels)
{
    // The damage falls in turn on a picture decoded alone, on the colour half and on the mask
    // half; the last pair is intact but has the wrong number of channels.
    const struct {
        const char* colour;
        const char* mask;  // null: the picture alone
    } cases[] = {
        {"IMG_TRUNCATED", nullptr},    {"IMG_CORRUPT", nullptr},
        {"IMG_TRUNCATED", "IMG_MASK"}, {"IMG_CORRUPT", "IMG_MASK"},
        {"IMG_COLOUR", "IMG_TRUNCATED"}, {"IMG_COLOUR", "IMG_CORRUPT"},
        {"IMG_MASK", "IMG_MASK"},  // a grey picture is no colour picture
    };
    for (const auto& c : cases) {
        Decoded image;
        testing::internal::CaptureStderr();
        const bool ok = c.mask ? decodeMaskedImage(image, fixture(c.colour), fixture(c.mask))
                               : decodeImage(image, fixture(c.colour));
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.colour << " " << (c.mask ? c.mask : "");
        // With a damaged mask the colour picture is itself good, so this also shows that no
        // half-finished result is handed out.
        EXPECT_EQ(image.pixels, nullptr) << c.colour;
        EXPECT_NE(message, "") << c.colour;
    }
    Decoded image;
    // The pointer is valid and only the length is 0, so the length has to be respected.
    EXPECT_FALSE(decodeImage(image, ResourceBytes{fixture("IMG_COLOUR").data, 0}));
}

// Every cut of the picture fails cleanly and only the whole decodes. Each prefix is a
// heap block of its own size, so a read past it is caught by the sanitizer.
void decodePrefixes(const char* name, bool merged, std::size_t cuts)
{
    const ResourceBytes whole = findResource(name).value();
    // The mask stays whole, so only the cut in the first picture can make a merged decoding fail;
    // when not merged, this value goes unused.
    const ResourceBytes mask = merged ? findResource("JPEG_BUTTONS_MASK").value() : whole;
    std::vector<std::size_t> lengths;
    // Gives at least about the number of cuts asked for: 1000 bytes and 300 cuts make a step of 3,
    // hence lengths 1, 4, 7 and so on, 333 in all. With SIZE_MAX the step is 1 and no length is
    // left out.
    const std::size_t step = cuts >= whole.size ? 1 : whole.size / cuts;
    for (std::size_t n = 1; n < whole.size; n += step)
        lengths.push_back(n);
    // The coarse steps could miss the edges: 2 bytes hold just the start marker, size - 2 and size
    // - 1 cut into the end marker, and the full size is the one that must decode. Repeated lengths
    // do no harm.
    for (std::size_t n : {std::size_t{2}, whole.size - 2, whole.size - 1, whole.size})
        lengths.push_back(n);
    for (std::size_t n : lengths) {
        std::vector<unsigned char> prefix(whole.data, whole.data + n);
        const ResourceBytes cut{prefix.data(), prefix.size()};
        Decoded image;
        testing::internal::CaptureStderr();
        const bool ok = merged ? decodeMaskedImage(image, cut, mask) : decodeImage(image, cut);
        const std::string message = testing::internal::GetCapturedStderr();
        if (n == whole.size) {
            EXPECT_TRUE(ok) << name;
            continue;
        }
        // The fatal checks leave this function at the first bad cut, so one fault is not reported
        // again for every later length.
        ASSERT_FALSE(ok) << name << " cut at " << n;
        ASSERT_EQ(image.pixels, nullptr);
        ASSERT_NE(message, "") << name << " cut at " << n;
    }
}

TEST(ImageDecoding, EveryPrefixOfALogoLikePictureFailsCleanly)
{
    decodePrefixes("IMG_LOGO_MARKED", false, SIZE_MAX);
}

// Works on the program's own pictures. A fatal failure in SetUp keeps the test body from running,
// so the bodies may dereference findResource without checking it.
class EmbeddedPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"JPEG_BUTTONS_RGB", "JPEG_BUTTONS_MASK", "LOGO_MASK"})
            ASSERT_TRUE(findResource(name).has_value()) << name << " is not embedded; the program would have no pictures";
    }
};

TEST_F(EmbeddedPictures, HaveTheirSizesAndChannels)
{
    Decoded atlas, logo;
    ASSERT_TRUE(decodeMaskedImage(atlas, *findResource("JPEG_BUTTONS_RGB"),
                                  *findResource("JPEG_BUTTONS_MASK")));
    ASSERT_TRUE(decodeImage(logo, *findResource("LOGO_MASK")));
    EXPECT_EQ(atlas.width, 1024u);
    EXPECT_EQ(atlas.height, 512u);
    EXPECT_EQ(logo.width, 256u);
    EXPECT_EQ(logo.height, 64u);
    EXPECT_EQ(logo.bitsPerPixel, 8u);
    // Cell corners are transparent, disc centres opaque.
    for (int cell = 0; cell < 32; ++cell) {
        // The atlas is 8 cells by 4, each 128 pixels square: cell 10 is column 2, row 1, so its
        // corner is at 256, 128 and its centre at 320, 192.
        const int x0 = (cell % 8) * 128, y0 = (cell / 8) * 128;
        EXPECT_LT(atlas.pixels[4 * (y0 * 1024 + x0) + 3], 16) << cell;
        EXPECT_GT(atlas.pixels[4 * ((y0 + 64) * 1024 + x0 + 64) + 3], 240) << cell;
    }
}

TEST_F(EmbeddedPictures, EveryPrefixOfTheLogoFailsCleanly)
{
    decodePrefixes("LOGO_MASK", false, SIZE_MAX);
}

TEST_F(EmbeddedPictures, PrefixesOfTheAtlasPicturesFailCleanly)
{
    // The colour picture is cut while its mask stays whole; the mask is then cut and decoded alone
    // as a grey picture.
    decodePrefixes("JPEG_BUTTONS_RGB", true, 300);
    decodePrefixes("JPEG_BUTTONS_MASK", false, 300);
}

}  // namespace
