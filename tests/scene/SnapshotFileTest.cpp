/*
 * Saves snapshots as real PNG files in a scratch directory and checks what ends up on disk: the
 * picture, the name it gets, and what is left when something fails. The number handed to
 * saveSnapshotPng is where its search for a free name starts, and on success it comes back as the
 * one used. Files are examined both through libpng and as raw chunks, and whole directory listings
 * show whether a temporary file stayed behind. Two tests run a second thread that watches the
 * directory while a large picture is being saved. Some tests change process-wide settings such as
 * the umask or the file size limit, and put those back before they assert on the result.
 */
#include "scene/SnapshotFile.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/UnfinishedFiles.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// Runs each test in a fresh working directory, as the program writes into its own.
class SnapshotFile : public ::testing::Test {
protected:
    static bool exists(const std::string& path)
    {
        struct stat st;
        // Unlike stat, lstat does not follow links, so a link that leads nowhere still counts as
        // existing.
        return lstat(path.c_str(), &st) == 0;
    }
    // A missing file gives an empty string, which the watching thread takes to mean that the name
    // is not there yet.
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Every name in the working directory, hidden ones included.
    static std::set<std::string> entries()
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Reads only the header, so it tells a PNG from other files but not a whole one from one cut
    // short; endsWithIend is for that.
    static bool isPng(const std::string& path)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        const bool ok = png_image_begin_read_from_file(&image, path.c_str()) != 0;
        // Needed because the read is begun but never finished, and finishing is what would
        // otherwise release libpng's state.
        png_image_free(&image);
        return ok;
    }

    ScratchDirectory scratch;
};

// A picture whose every byte tells its row and column, bottom row first.
std::vector<unsigned char> numberedPixels(int width, int height)
{
    // Widened before multiplying, so that the product is not computed in int.
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Values wrap at 256, which is harmless for the small picture whose bytes are
            // compared. There, row 1, column 2 reads 1, 2, 27.
            p[0] = static_cast<unsigned char>(y);
            p[1] = static_cast<unsigned char>(x);
            p[2] = static_cast<unsigned char>(x * 7 + y * 13);
        }
    return rgb;
}

// One PNG chunk: its four-letter type and its payload, without the length and checksum around
// them.
struct Chunk {
    std::string type;
    std::string data;
};

std::vector<Chunk> chunksOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Chunk> chunks;
    // Starts after the 8-byte signature. A chunk takes 12 bytes besides its data: 4 of length, 4
    // of type and 4 of checksum. A header of 13 data bytes at offset 8 thus puts the next chunk at
    // 33. A missing or empty file yields no chunks.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        // The length is stored with its highest byte first. That byte is widened before the shift,
        // as 24 places could run into an int's sign bit.
        const size_t length = (size_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        chunks.push_back({bytes.substr(at + 4, 4), bytes.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

TEST_F(SnapshotFile, NamesArePaddedToThreeDigitsAndNumbered)
{
    // Three digits are a minimum width for the sizes: 1024 is not cut, and the number itself gets
    // no padding.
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
    // Five pixels make 15 bytes a row, so a writer that assumed rows padded to 4 bytes would shear
    // the picture.
    const int width = 5, height = 3;  // a width that is not a multiple of 4
    const auto rgb = numberedPixels(width, height);
    int number = 1;
    ASSERT_TRUE(saveSnapshotPng(width, height, number, rgb.data()));
    EXPECT_EQ(number, 1);
    const std::string name = snapshotFileName(width, height, 1);

    // Neighbours of the same type are folded into one entry, since there are two tEXt chunks and
    // libpng may split the image over several IDATs.
    std::vector<std::string> types;
    for (const Chunk& c : chunksOf(name))
        if (types.empty() || types.back() != c.type)
            types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "tEXt", "zTXt", "IDAT", "IEND"}));
    const auto chunks = chunksOf(name);
    ASSERT_GE(chunks.size(), 4u);
    // A text chunk is the keyword, a zero byte and then the text. The zero is added as a char,
    // because a literal would end at it.
    EXPECT_EQ(chunks[1].data, std::string("Title") + '\0' + name);
    EXPECT_EQ(chunks[2].data, std::string("Author") + '\0' + "Tavolund");
    EXPECT_EQ(chunks[3].type, "zTXt");
    // Only the keyword's 11 letters and its zero byte are compared here, as compressed data
    // follows; the text itself is checked through libpng below.
    EXPECT_EQ(chunks[3].data.substr(0, 12), std::string("Description") + '\0');

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, name.c_str()));
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 3u);
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> read(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
    // The input has its bottom row first and the file its top row first, so file row 0 must equal
    // input row 2.
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width * 3; ++x)
            ASSERT_EQ(read[row * width * 3 + x], rgb[(height - 1 - row) * width * 3 + x])
                << "file row " << row << " byte " << x;

    // The simplified interface used above does not report bit depth, interlacing or text, so the
    // file is opened again with the full one.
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
    // The text entries belong to info and end with it, so they are checked before this call.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
}

TEST_F(SnapshotFile, EarlierFilesAreKeptAndTheNextFreeNumberTaken)
{
    const auto rgb = numberedPixels(4, 4);
    { std::ofstream("snap_004_x_004_1.png") << "an earlier run's first"; }
    { std::ofstream("snap_004_x_004_2.png") << "an earlier run's second"; }
    int number = 1;
    ASSERT_TRUE(saveSnapshotPng(4, 4, number, rgb.data()));
    // Numbers 1 and 2 are taken, so the search moves on to 3 and reports it through the reference.
    EXPECT_EQ(number, 3);
    EXPECT_EQ(contents("snap_004_x_004_1.png"), "an earlier run's first");
    EXPECT_EQ(contents("snap_004_x_004_2.png"), "an earlier run's second");
    EXPECT_TRUE(isPng("snap_004_x_004_3.png"));

    // Other sizes have names of their own; a free number is taken as it is.
    const auto wider = numberedPixels(5, 4);
    number = 1;
    ASSERT_TRUE(saveSnapshotPng(5, 4, number, wider.data()));
    EXPECT_EQ(number, 1);
    EXPECT_TRUE(isPng("snap_005_x_004_1.png"));
    EXPECT_EQ(entries(), (std::set<std::string>{"snap_004_x_004_1.png", "snap_004_x_004_2.png",
                                                "snap_004_x_004_3.png", "snap_005_x_004_1.png"}))
        << "a passing name was left behind";
}

// Three things stand in the way: a link to a file, a link to nothing and a directory. An ordinary
// open for writing would overwrite the first link's target and create the second's. All three must
// count as taken, which moves the number from 1 to 4.
TEST_F(SnapshotFile, NothingInTheWayIsFollowedOrReplaced)
{
    { std::ofstream("someone-elses.txt") << "not to be overwritten"; }
    ASSERT_EQ(symlink("someone-elses.txt", "snap_004_x_004_1.png"), 0);
    ASSERT_EQ(symlink("planted.png", "snap_004_x_004_2.png"), 0);  // leads nowhere yet
    ASSERT_EQ(mkdir("snap_004_x_004_3.png", 0755), 0);
    const auto rgb = numberedPixels(4, 4);
    int number = 1;
    ASSERT_TRUE(saveSnapshotPng(4, 4, number, rgb.data()));
    EXPECT_EQ(number, 4);
    EXPECT_TRUE(isPng("snap_004_x_004_4.png"));

    EXPECT_EQ(contents("someone-elses.txt"), "not to be overwritten");
    EXPECT_FALSE(exists("planted.png"));
    // readlink adds no terminating zero; the cleared buffer and the size less one supply it.
    char target[64] = {};
    ASSERT_GT(readlink("snap_004_x_004_1.png", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "someone-elses.txt");
    // The second target is shorter than the first, whose tail would otherwise still follow it.
    std::fill(std::begin(target), std::end(target), '\0');
    ASSERT_GT(readlink("snap_004_x_004_2.png", target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "planted.png");
    struct stat st;
    ASSERT_EQ(lstat("snap_004_x_004_3.png", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The text file, the two links, the directory and the new picture.
    EXPECT_EQ(entries().size(), 5u) << "a passing name was left behind";
}

TEST_F(SnapshotFile, WithNoFreeNameWithinTheBoundOneLineAndNothingSaved)
{
    // Takes exactly the names the search may try, 7 up to 6 + snapshotNameTries. The next one
    // stays free, so a search that went one too far would save there and be noticed.
    for (int n = 7; n < 7 + snapshotNameTries; ++n)
        std::ofstream(snapshotFileName(4, 4, n)).put('x');
    const auto rgb = numberedPixels(4, 4);
    int number = 7;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveSnapshotPng(4, 4, number, rgb.data()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Snapshot: no free name from snap_004_x_004_7.png to snap_004_x_004_" +
                       std::to_string(6 + snapshotNameTries) + ".png, nothing saved\n");
    // A failed save leaves the number as it was, so a later try starts from the same name.
    EXPECT_EQ(number, 7);
    EXPECT_FALSE(exists(snapshotFileName(4, 4, 7 + snapshotNameTries)));
    EXPECT_EQ(entries().size(), static_cast<size_t>(snapshotNameTries)) << "something was left behind";
    EXPECT_EQ(contents(snapshotFileName(4, 4, 7)), "x");
}

TEST_F(SnapshotFile, AFileThatCannotBeCreatedWritesNothing)
{
    // A working directory that has been removed takes no new file, whoever runs the test.
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    // The path is resolved from inside the directory being removed, which remains the working
    // directory without a name.
    ASSERT_EQ(rmdir("../gone"), 0);
    const auto rgb = numberedPixels(4, 4);
    int number = 2;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveSnapshotPng(4, 4, number, rgb.data()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Snapshot: cannot create snap_004_x_004_2.png: No such file or directory\n");
    EXPECT_EQ(number, 2);
}

TEST_F(SnapshotFile, AFailedWriteLeavesNoPartialFile)
{
    // Files may grow to 100 bytes only: the PNG's writes fail with "File too large".
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The signal's default action ends the process; once it is ignored, the write returns an error
    // that the save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto rgb = numberedPixels(64, 64);
    int number = 1;
    testing::internal::CaptureStderr();
    const bool saved64 = saveSnapshotPng(64, 64, number, rgb.data());
    const std::string err = testing::internal::GetCapturedStderr();
    // Restored before anything is asserted, so that neither gtest's own output nor an early return
    // is left under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved64);
    EXPECT_EQ(err, "Snapshot: cannot write snap_064_x_064_1.png: File too large\n");
    EXPECT_TRUE(entries().empty()) << "left behind: " << *entries().begin();
    EXPECT_EQ(number, 1) << "the number was used up";
}

TEST_F(SnapshotFile, KeepsTheUsersFileModeAndDrawsOnlyOnTheUmask)
{
    const mode_t saved = umask(027);
    const auto rgb = numberedPixels(4, 4);
    int number = 1;
    const bool ok = saveSnapshotPng(4, 4, number, rgb.data());
    // Put back before the first assertion, which could leave the test early with the mask still
    // changed.
    umask(saved);
    ASSERT_TRUE(ok);
    struct stat st;
    ASSERT_EQ(stat("snap_004_x_004_1.png", &st), 0);
    // The usual 0666 less the mask 027 gives 0640: the group may read and others get nothing. A
    // file left with the private 0600 of a typical temporary file would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Whether a file ends with PNG's closing chunk, as only a whole one does.
bool endsWithIend(const std::string& bytes)
{
    // The length is given because the text starts with zero bytes, where a plain literal would
    // end. The chunk has no data, so its 12 bytes are the same in every PNG.
    static const std::string iend("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return bytes.size() >= iend.size() && bytes.compare(bytes.size() - iend.size(), iend.size(), iend) == 0;
}

TEST_F(SnapshotFile, NoOneSeesTheFileUnderItsNameBeforeItIsWhole)
{
    // Large enough that compressing it takes a while, as a full-screen frame does.
    const auto rgb = numberedPixels(2000, 1500);
    const std::string name = snapshotFileName(2000, 1500, 1);
    std::atomic<bool> done{false};
    // Plain ints suffice: only the watcher writes them, and they are read after the join.
    int looks = 0, partial = 0;
    std::thread watcher([&] {
        while (!done) {
            const std::string bytes = contents(name);
            if (!bytes.empty()) {
                ++looks;
                // Some bytes without the closing chunk mean that the name was visible before the
                // file was whole.
                partial += !endsWithIend(bytes);
            }
        }
    });
    int number = 1;
    const bool ok = saveSnapshotPng(2000, 1500, number, rgb.data());
    done = true;
    // Joined before any assertion, because leaving the test with the thread still running would
    // end the process.
    watcher.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(partial, 0) << "of " << looks << " looks at " << name << ", " << partial
                          << " found it half written";
    EXPECT_TRUE(endsWithIend(contents(name)));
}

TEST_F(SnapshotFile, ANameTakenWhileThePictureIsWrittenIsLeftAloneAndTheNextTaken)
{
    // As soon as the picture's passing file shows, someone takes the name it is meant for.
    const std::string first = snapshotFileName(2000, 1500, 1);
    std::atomic<bool> done{false}, planted{false};
    std::thread intruder([&] {
        // Stops once the name is taken, or when the save is over without the temporary file having
        // been seen.
        while (!done && !planted) {
            // The temporary file is recognised by its leading dot and by the final name within its
            // own.
            for (const std::string& entry : entries())
                if (entry.front() == '.' && entry.find(first) != std::string::npos) {
                    std::ofstream(first) << "taken meanwhile";
                    planted = true;
                }
        }
    });
    // The size keeps the save busy long enough for the other thread to find the temporary file and
    // take the name.
    const auto rgb = numberedPixels(2000, 1500);
    int number = 1;
    const bool ok = saveSnapshotPng(2000, 1500, number, rgb.data());
    done = true;
    intruder.join();
    ASSERT_TRUE(planted) << "the passing file was never seen";
    ASSERT_TRUE(ok);
    EXPECT_EQ(contents(first), "taken meanwhile");
    // The name was free when the save began and taken by its end, so the search has to go on after
    // the picture is written.
    EXPECT_EQ(number, 2);
    const std::string second = snapshotFileName(2000, 1500, 2);
    EXPECT_TRUE(isPng(second));
    // Its title names the file it ended up in.
    const auto chunks = chunksOf(second);
    ASSERT_GE(chunks.size(), 2u);
    // The title must follow the change of name, or it would still say the number that was lost.
    EXPECT_EQ(chunks[1].data, std::string("Title") + '\0' + second);
    EXPECT_EQ(entries(), (std::set<std::string>{first, second})) << "a passing name was left behind";
}

TEST_F(SnapshotFile, EachSaveLetsGoOfItsPlaceAmongTheUnfinishedFiles)
{
    // Held for a hard stop only while it is written: many snapshots later a file being
    // made still finds a place.
    const auto rgb = numberedPixels(4, 4);
    for (int k = 1; k <= 8; ++k) {
        // Starts at a free number each time, so every save succeeds on its first name.
        int number = k;
        ASSERT_TRUE(saveSnapshotPng(4, 4, number, rgb.data())) << k;
    }
    // A negative handle would mean that no place was left, as when each save kept its own.
    const int handle = holdUnfinished("settings.part", "", "");
    EXPECT_GE(handle, 0);
    // The places outlast the test, so this one is given back.
    letGoUnfinished(handle);
}

}  // namespace
