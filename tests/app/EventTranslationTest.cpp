/*
 * Runs SDL events through translateEvent and compares the window messages that come out. Small
 * builders each fill in one SDL_Event, tables pair those events with expected results, and a loop
 * translates each row against a context that holds a window id, the posted event type and the
 * sizes. Separate tests look at the message kinds, the scaling to drawable pixels, the events that
 * must be turned down, and a message that postedEvent wraps and translateEvent unwraps again.
 */
#include "app/EventTranslation.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t ours = 7;
constexpr std::uint32_t other = 8;
// SDL leaves the types from SDL_USEREVENT upwards to the application, so this one cannot clash
// with a built-in event. The context and postedEvent are given the same value.
constexpr std::uint32_t posted = SDL_USEREVENT + 3;
// Restored and maximised events are built with no size of their own, so the 1358 by 704 expected
// for them comes from here.
const EventContext context{ours, posted, 1358, 704};

SDL_Event windowEvent(Uint8 kind, std::uint32_t window = ours, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = kind;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode key, bool repeat = false, std::uint32_t window = ours)
{
    SDL_Event e{};
    e.type = type;
    e.key.windowID = window;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    // Shift is held in each key event, yet the expected messages carry the bare key code, so a
    // modifier that leaked into wParam would show.
    e.key.keysym.mod = KMOD_SHIFT;
    return e;
}

SDL_Event motion(int x, int y, std::uint32_t window = ours)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// A quit event names no window, but it must still become a close message.
SDL_Event quitEvent()
{
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

TEST(EventTranslation, EventsBecomeWindowMessages)
{
    // SDLK_m is the code of the small letter while the message wants the capital; the right arrow
    // and F1 become the virtual key codes 39 and 112.
    const struct {
        const char* name;
        SDL_Event event;
        Message expected;
    } cases[] = {
        {"key down", keyEvent(SDL_KEYDOWN, SDLK_m), {msg::keyDown, 'M', 0}},
        {"auto-repeat", keyEvent(SDL_KEYDOWN, SDLK_RIGHT, true), {msg::keyDown, 39, 0}},
        {"key up", keyEvent(SDL_KEYUP, SDLK_F1), {msg::keyUp, 112, 0}},
        {"mouse", motion(1357, 703), {msg::mouseMove, 0, makeLParam(1357, 703)}},
        {"resized", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, ours, 640, 0),
         {msg::size, msg::sizeChanged, makeLParam(640, 0)}},
        {"restored", windowEvent(SDL_WINDOWEVENT_RESTORED), {msg::size, msg::sizeRestored, makeLParam(1358, 704)}},
        {"maximised", windowEvent(SDL_WINDOWEVENT_MAXIMIZED),
         {msg::size, msg::sizeMaximized, makeLParam(1358, 704)}},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED), {msg::size, msg::sizeMinimized, 0}},
        {"close button", windowEvent(SDL_WINDOWEVENT_CLOSE), {msg::close, 0, 0}},
        {"session end", quitEvent(), {msg::close, 0, 0}},
    };
    for (const auto& c : cases) {
        Message m;
        // A refused event ends the test here, since the fields of m would then mean nothing.
        ASSERT_TRUE(translateEvent(c.event, context, m)) << c.name;
        EXPECT_EQ(m.message, c.expected.message) << c.name;
        EXPECT_EQ(m.wParam, c.expected.wParam) << c.name;
        EXPECT_EQ(m.lParam, c.expected.lParam) << c.name;
    }
}

// On a scaled display the drawable has more pixels than the window has units; the
// pointer and new sizes come in drawable pixels, in both directions of each axis.
TEST(EventTranslation, PositionsAndSizesComeInDrawablePixels)
{
    // Each context lists drawable width and height, then window width and height. At 1920 over
    // 1280 the scale is 1.5, so x = 3 gives 4.5 and is rounded to 5. A zero size on either side
    // leaves the position unscaled.
    const struct {
        const char* name;
        EventContext context;
        SDL_Event event;
        std::intptr_t expected;
    } cases[] = {
        {"pointer at scale 2", {ours, posted, 2560, 1440, 1280, 720}, motion(640, 359),
         makeLParam(1280, 718)},
        {"pointer at 150 %", {ours, posted, 1920, 1080, 1280, 720}, motion(3, 719),
         makeLParam(5, 1079)},
        {"pointer held outside", {ours, posted, 2560, 1440, 1280, 720}, motion(-10, 800),
         makeLParam(-20, 1600)},
        {"pointer with the axes scaled apart", {ours, posted, 1280, 1440, 1280, 720},
         motion(100, 100), makeLParam(100, 200)},
        {"resized at scale 2", {ours, posted, 2000, 1000, 1000, 500},
         windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, ours, 1000, 500), makeLParam(2000, 1000)},
        {"resized at 150 %", {ours, posted, 1920, 1080, 1280, 720},
         windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, ours, 640, 481), makeLParam(960, 722)},
        {"window of no size yet", {ours, posted, 2560, 1440, 0, 0}, motion(7, 9),
         makeLParam(7, 9)},
        {"window of one unit at scale 2", {ours, posted, 2, 2, 1, 1}, motion(1, 1),
         makeLParam(2, 2)},
        {"drawable of no size yet", {ours, posted, 0, 0, 1280, 720}, motion(7, 9),
         makeLParam(7, 9)},
    };
    for (const auto& c : cases) {
        Message m;
        ASSERT_TRUE(translateEvent(c.event, c.context, m)) << c.name;
        EXPECT_EQ(m.lParam, c.expected) << c.name;
    }
}

TEST(EventTranslation, OtherWindowsAndUnusedEventsGiveNoMessage)
{
    Message message{};
    // This event carries our own window id, so it can only be refused for its type.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = ours;
    const struct {
        const char* name;
        SDL_Event event;
    } cases[] = {
        {"key of another window", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE, false, other)},
        {"mouse of another window", motion(1, 1, other)},
        {"close of another window", windowEvent(SDL_WINDOWEVENT_CLOSE, other)},
        {"posted to an old window", postedEvent({msg::quit, 0, 0}, other, posted)},
        {"key without a code", keyEvent(SDL_KEYDOWN, SDLK_AUDIOPLAY)},
        {"exposed", windowEvent(SDL_WINDOWEVENT_EXPOSED)},
        {"text", text},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(translateEvent(c.event, context, message)) << c.name;
}

TEST(EventTranslation, PostedMessagesArriveWhole)
{
    // Three different non-zero fields make a lost or swapped one visible.
    const Message sent{msg::toggleFullscreen, 0xF170, makeLParam(12, 34)};
    Message got;
    ASSERT_TRUE(translateEvent(postedEvent(sent, ours, posted), context, got));
    EXPECT_EQ(got.message, sent.message);
    EXPECT_EQ(got.wParam, sent.wParam);
    EXPECT_EQ(got.lParam, sent.lParam);
}

}  // namespace
