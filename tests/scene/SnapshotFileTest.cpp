#include "scene/SnapshotFile.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace {

// Runs each test in a fresh working directory, as the program writes into its own.
class SnapshotFile : public ::testing::Test {
protected:
    static bool exists(const std::string& path)
    {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    ScratchDirectory scratch;
};

// A picture whose every byte tells its row and column, bottom row first.
std::vector<unsigned char> numberedPixels(int width, int height)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            p[0] = static_cast<unsigned char>(y);
            p[1] = static_cast<unsigned char>(x);
            p[2] = static_cast<unsigned char>(x * 7 + y * 13);
        }
    return rgb;
}

struct Chunk {
    std::string type;
    std::string data;
};

std::vector<Chunk> chunksOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const size_t length = (size_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        chunks.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

TEST_F(SnapshotFile, NamesArePaddedToThreeDigitsAndNumbered)
{
    struct Case {
        int width, height, number;
        const char* name;
    } cases[] = {{80, 60, 1, "snap_080_x_060_1.png"},
                 {1024, 768, 3, "snap_1024_x_768_3.png"},
                 {1366, 768, 12, "snap_1366_x_768_12.png"},
                 {5, 1, 100, "snap_005_x_001_100.png"}};
    for (const Case& c : cases)
        EXPECT_EQ(snapshotFileName(c.width, c.height, c.number), c.name);
}

TEST_F(SnapshotFile, WritesTheFrameTopRowFirstWithItsTextInOrder)
{
    const int width = 5, height = 3;  // a width that is not a multiple of 4
    const auto rgb = numberedPixels(width, height);
    const std::string name = snapshotFileName(width, height, 1);
    ASSERT_TRUE(writeSnapshotPng(name, width, height, rgb.data()));

    std::vector<std::string> types;
    for (const Chunk& c : chunksOf(name))
        if (types.empty() || types.back() != c.type)
            types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "tEXt", "zTXt", "IDAT", "IEND"}));
    const auto chunks = chunksOf(name);
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[1].data, std::string("Title") + '\0' + name);
    EXPECT_EQ(chunks[2].data, std::string("Author") + '\0' + "Tavolund");
    EXPECT_EQ(chunks[3].type, "zTXt");
    EXPECT_EQ(chunks[3].data.substr(0, 12), std::string("Description") + '\0');

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, name.c_str()));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> read(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width * 3; ++x)
            ASSERT_EQ(read[row * width * 3 + x], rgb[(height - 1 - row) * width * 3 + x])
                << "file row " << row << " byte " << x;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    png_init_io(png, f);
    png_read_info(png, info);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png_get_interlace_type(png, info), PNG_INTERLACE_NONE);
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(text[2].key, "Description");
    EXPECT_STREQ(text[2].text, "Kaleidoscope Snapshot");
    EXPECT_EQ(text[2].compression, PNG_TEXT_COMPRESSION_zTXt);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

TEST_F(SnapshotFile, ReplacesAnEarlierFileOfTheSameName)
{
    const auto rgb = numberedPixels(4, 4);
    { std::ofstream("snap_004_x_004_1.png") << "an older, longer file than the new one will be"; }
    ASSERT_TRUE(writeSnapshotPng("snap_004_x_004_1.png", 4, 4, rgb.data()));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    EXPECT_TRUE(png_image_begin_read_from_file(&image, "snap_004_x_004_1.png"));
    png_image_free(&image);
}

TEST_F(SnapshotFile, AFileThatCannotBeCreatedWritesNothing)
{
    const auto rgb = numberedPixels(4, 4);
    ASSERT_EQ(mkdir("snap_004_x_004_1.png", 0755), 0);  // the name is taken by a folder
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeSnapshotPng("snap_004_x_004_1.png", 4, 4, rgb.data()));
    EXPECT_FALSE(writeSnapshotPng("no-such-folder/snap_004_x_004_2.png", 4, 4, rgb.data()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot create snap_004_x_004_1.png"), std::string::npos) << err;
    EXPECT_NE(err.find("cannot create no-such-folder/snap_004_x_004_2.png"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat("snap_004_x_004_1.png", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SnapshotFile, AFullDiskLeavesNoPartialFile)
{
    if (!exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Writes through this name fail with "No space left on device".
    ASSERT_EQ(symlink("/dev/full", "snap_064_x_064_1.png"), 0);
    const auto rgb = numberedPixels(64, 64);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writeSnapshotPng("snap_064_x_064_1.png", 64, 64, rgb.data()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write snap_064_x_064_1.png"), std::string::npos) << err;
    EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    EXPECT_FALSE(exists("snap_064_x_064_1.png"));
}

}  // namespace
