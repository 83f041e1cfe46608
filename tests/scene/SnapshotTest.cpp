// The snapshot taken from a real frame: named after the scene's size and the run's
// counter, holding the frame as it is shown, the right way up.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scene/Kaleidoscope.h"
#include "scene/SnapshotFile.h"
#include "sound/MusicGenerator.h"
#include "tests/support/GLContext.h"
#include "tests/support/ScratchDirectory.h"

namespace {

std::unique_ptr<AudioOutput> makeDiscard()
{
    return std::make_unique<DiscardOutput>();
}

// An odd size whose width is not a multiple of 4, in a working directory of its own.
class SnapshotFrame : public ::testing::Test {
protected:
    static constexpr int width = 101, height = 75;
    GLContext gl{width, height};

    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        MusicGenerator::setOutputFactory(makeDiscard);
    }
    void TearDown() override { MusicGenerator::setOutputFactory(nullptr); }
    // The snapshots handed over are saved in the background; the files are looked at once
    // the writer is done with them.
    static void saved() { ASSERT_TRUE(Kaleidoscope::waitForSnapshots(std::chrono::seconds(20))); }
    static std::vector<unsigned char> readPng(const std::string& name, unsigned& w, unsigned& h)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, name.c_str()))
            return {};
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
            return {};
        w = image.width;
        h = image.height;
        return rgb;
    }

    ScratchDirectory scratch;
};

TEST_F(SnapshotFrame, HoldsTheFrameAsShownTopRowFirst)
{
    const int first = snapshotCounter + 1;
    Kaleidoscope scene(width, height);
    scene.draw(Kaleidoscope::allowMirrors);
    // A marker in the frame's top-left corner tells up from down.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 0);
    glRectf(0, height - 3, 5, height);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);

    scene.saveSnapshot();
    EXPECT_EQ(snapshotCounter, first - 1) << "the number is taken when the frame is written";
    const std::vector<unsigned char> frame = gl.readRGB();
    scene.writePendingSnapshot();
    saved();
    EXPECT_EQ(snapshotCounter, first);

    const std::string name = snapshotFileName(width, height, first);
    EXPECT_EQ(name.substr(0, 15), "snap_101_x_075_");
    unsigned w = 0, h = 0;
    const auto file = readPng(name, w, h);
    ASSERT_EQ(w, unsigned(width));
    ASSERT_EQ(h, unsigned(height));
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width * 3; ++x)
            ASSERT_EQ(file[row * width * 3 + x], frame[(height - 1 - row) * width * 3 + x])
                << "row " << row << " byte " << x;
    const unsigned char* topLeft = &file[0];
    EXPECT_EQ(topLeft[0], 255);
    EXPECT_EQ(topLeft[1], 255);
    EXPECT_EQ(topLeft[2], 0);

    // Nothing more is written until the next request.
    scene.writePendingSnapshot();
    saved();
    EXPECT_EQ(snapshotCounter, first);
}

TEST_F(SnapshotFrame, CountsOnAcrossScenesAndFailures)
{
    const int first = snapshotCounter + 1;
    {
        Kaleidoscope scene(width, height);
        scene.draw(Kaleidoscope::allowMirrors);
        scene.saveSnapshot();
        scene.writePendingSnapshot();
    }
    saved();
    // A request made just before the scene is rebuilt is kept for the next scene.
    {
        Kaleidoscope scene(width, height);
        scene.draw(Kaleidoscope::allowMirrors);
        scene.saveSnapshot();
    }
    Kaleidoscope scene(width, height);
    scene.draw(Kaleidoscope::allowMirrors);
    scene.writePendingSnapshot();
    saved();
    // The third cannot be made, in a working directory that has been removed; it fails
    // but uses up its number.
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir("../gone"), 0);
    testing::internal::CaptureStderr();
    scene.saveSnapshot();
    scene.writePendingSnapshot();
    saved();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot create"), std::string::npos) << err;
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    scene.saveSnapshot();
    scene.writePendingSnapshot();
    saved();
    EXPECT_EQ(snapshotCounter, first + 3);

    struct stat st;
    for (int n : {first, first + 1, first + 3}) {
        ASSERT_EQ(stat(snapshotFileName(width, height, n).c_str(), &st), 0) << n;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << n;
    }
    EXPECT_NE(stat(snapshotFileName(width, height, first + 2).c_str(), &st), 0);
}

TEST_F(SnapshotFrame, ANewRunKeepsTheSnapshotsOfAnEarlierOne)
{
    snapshotCounter = 0;  // as at the start of a run
    for (int n : {1, 2})
        std::ofstream(snapshotFileName(width, height, n)) << "earlier run " << n;
    Kaleidoscope scene(width, height);
    scene.draw(Kaleidoscope::allowMirrors);
    scene.saveSnapshot();
    scene.writePendingSnapshot();
    saved();
    EXPECT_EQ(snapshotCounter, 3) << "the count goes on from the number taken";
    unsigned w = 0, h = 0;
    EXPECT_FALSE(readPng(snapshotFileName(width, height, 3), w, h).empty());
    for (int n : {1, 2}) {
        std::ifstream in(snapshotFileName(width, height, n));
        const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(kept, "earlier run " + std::to_string(n));
    }

    scene.saveSnapshot();
    scene.writePendingSnapshot();
    saved();
    EXPECT_EQ(snapshotCounter, 4);
    EXPECT_FALSE(readPng(snapshotFileName(width, height, 4), w, h).empty());
}

}  // namespace
