#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// Beside ScreenBox, where the test's comparisons look for them.
static bool operator==(const ScreenBox& a, const ScreenBox& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

static std::ostream& operator<<(std::ostream& out, const ScreenBox& b)
{
    return out << b.width << "x" << b.height << "+" << b.x << "+" << b.y;
}

namespace {

// Display layouts with the pointer somewhere on them: the display chosen, the full-screen
// window on it and the framed window's client area, centred (no frame: as under no
// window manager).
TEST(WindowPlacement, OneDisplayCoveredExactlyAndTheFramedWindowCentredOnIt)
{
    const struct {
        const char* layout;
        std::vector<ScreenBox> displays;
        int pointerX, pointerY;
        int display;
        ScreenBox framed;
    } cases[] = {
        {"one display", {{0, 0, 1366, 768}}, 700, 300, 0, {4, 32, 1358, 704}},
        {"side by side, pointer on the right",
         {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 2000, 500, 1, {1924, 32, 1272, 960}},
        {"side by side, on the shared edge", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
         1920, 0, 1, {1924, 32, 1272, 960}},
        {"side by side, just left of it", {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
         1919, 1079, 0, {4, 32, 1912, 1016}},
        {"side by side, below the shorter one: the primary",
         {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}}, 2500, 1050, 0, {4, 32, 1912, 1016}},
        {"stacked, pointer below", {{0, 0, 1920, 1080}, {0, 1080, 1600, 900}}, 10, 1500, 1,
         {4, 1112, 1592, 836}},
        {"stacked, pointer above", {{0, 0, 1920, 1080}, {0, 1080, 1600, 900}}, 1900, 1079, 0,
         {4, 32, 1912, 1016}},
        {"negative origin, left and above the primary",
         {{0, 0, 1920, 1080}, {-1280, -200, 1280, 1024}}, -5, -5, 1, {-1276, -168, 1272, 960}},
        {"negative origin, primary right of it", {{-1280, -200, 1280, 1024}, {0, 0, 1920, 1080}},
         100, 100, 1, {4, 32, 1912, 1016}},
        {"primary not at the origin, pointer off every display",
         {{1366, 0, 1366, 768}, {0, 0, 1366, 768}}, 5000, 5000, 0, {1370, 32, 1358, 704}},
        {"three different sizes in a row",
         {{1024, 0, 2560, 1440}, {0, 300, 1024, 768}, {3584, 100, 800, 600}}, 3584, 699, 2,
         {3588, 132, 792, 536}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        const int display = displayHolding(c.displays, c.pointerX, c.pointerY);
        EXPECT_EQ(display, c.display);
        const ScreenBox& chosen = c.displays[display];
        EXPECT_EQ(clientBox(chosen, true), chosen);
        EXPECT_EQ(clientBox(chosen, false), c.framed);
    }
}

TEST(WindowPlacement, NoDisplayGivesThePrimary)
{
    EXPECT_EQ(displayHolding({}, 0, 0), 0);
}

TEST(WindowPlacement, TheFrameIsCentredWithTheClientAreaAndKeptOnTheDisplay)
{
    const ScreenBox right{1920, 0, 1280, 1024};
    const struct {
        const char* frame;
        FrameBorders borders;
        ScreenBox client;
    } cases[] = {
        // Outer 1276 x 992: centred, the client area inside the frame.
        {"title bar and thin edges", {30, 2, 2, 2}, {1924, 46, 1272, 960}},
        // Wider than the display: the frame starts at the display's left edge.
        {"thick sides", {20, 10, 10, 10}, {1930, 37, 1272, 960}},
        // Taller than the display: the title bar stays on it.
        {"very tall title bar", {100, 0, 0, 0}, {1924, 100, 1272, 960}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(clientBox(right, false, c.borders), c.client);
    }
}

}  // namespace
