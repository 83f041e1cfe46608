/*
 * Messages are sent straight into windowProc, or through the queue and runMessageLoop, and the
 * tests check what changes in the window record, the scene and the global flags. The scene is
 * built with a recording content, so a key or pointer position that gets through the shell and the
 * scene is seen in its lists. windowProc may answer by posting a message, which queued() takes out
 * again. The flags and the queue outlive a single test, so SetUp resets them each time.
 */
#include "app/GLWindow.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/EventTranslation.h"
#include "app/KeyCodes.h"
#include "app/SettingsStore.h"
#include "scene/ButtonSwarm.h"
#include "sound/MusicGenerator.h"
#include "tests/support/GLContext.h"
#include "tests/support/ScratchDirectory.h"

namespace {

// Takes the place of the scene's normal content and notes only the keys and pointer positions
// handed to it; its drawing methods do nothing.
class KeyRecorder : public WedgeContent {
public:
    void init() override {}
    void update() override {}
    void beginDraw(bool, int) override {}
    void drawSprites() override {}
    void drawFeedback(unsigned) override {}
    void endDraw() override {}
    bool allowsMirrors() const override { return true; }
    void handleKey(int key) override { keys.push_back(key); }
    void steer(float x, float y) override { steered.push_back({x, y}); }

    std::vector<int> keys;
    std::vector<std::pair<float, float>> steered;
};

std::unique_ptr<WedgeContent> makeKeyRecorder(SceneState&)
{
    return std::make_unique<KeyRecorder>();
}

std::unique_ptr<AudioOutput> makeDiscard()
{
    return std::make_unique<DiscardOutput>();
}

// A window record with a scene and a real message queue, but no window of its own:
// messages are posted to it and taken back as the message loop would.
class WindowProcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One GL context serves the whole suite, and the factory is in place before any scene is
        // made.
        MusicGenerator::setOutputFactory(makeDiscard);
        context = new GLContext(320, 240);
    }
    static void TearDownTestSuite()
    {
        delete context;
        MusicGenerator::setOutputFactory(nullptr);
    }
    void SetUp() override
    {
        // If this fails, the test body is skipped but TearDown still runs, which is fine with an
        // empty scene pointer.
        ASSERT_TRUE(context->ok());
        window.width = 1366;
        window.height = 768;
        window.scene = std::make_unique<Kaleidoscope>(window.width, window.height, makeKeyRecorder);
        // The scene owns the recorder, and this is only a plain pointer to it. The cast holds
        // because makeKeyRecorder built the content. Once a test replaces or resets window.scene,
        // recorder dangles and must not be used.
        recorder = static_cast<KeyRecorder*>(window.scene->swarm.get());
        glWindow = &window;
        keepRunning = 1;
        fullscreenRequest = 1;
        showStatistics = false;
        showKeys = false;
        screenNote.clear();
        // Drops anything an earlier test left in the queue, which would otherwise turn up in this
        // test's checks.
        queued();
    }
    void TearDown() override
    {
        window.scene.reset();
        // The window is a member of the fixture and dies with it, so the global pointer must not
        // outlast the test.
        glWindow = nullptr;
    }

    // Takes every waiting message for the window.
    std::vector<unsigned> queued()
    {
        // Reading empties the queue, so a second call reports only what was posted since the
        // first. Only the message codes are kept, in the order they arrived.
        std::vector<unsigned> codes;
        Message m;
        while (peekMessage(window.native, m))
            codes.push_back(m.message);
        return codes;
    }
    // Bypasses the queue and calls windowProc at once; whatever windowProc posts in reply stays
    // waiting for queued().
    std::intptr_t send(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0)
    {
        return windowProc(&window, {message, wParam, lParam});
    }

    static GLContext* context;
    GLWindow window;
    KeyRecorder* recorder = nullptr;
};

GLContext* WindowProcTest::context = nullptr;

TEST_F(WindowProcTest, TheShellsKeysNeverReachTheScene)
{
    send(msg::keyDown, 'T');
    EXPECT_TRUE(showStatistics);
    send(msg::keyDown, 'T');
    EXPECT_FALSE(showStatistics);
    send(msg::keyDown, 'P');
    send(msg::keyDown, vk::f1);
    // Exactly one message is waiting, so P posted nothing, and the check on the recorder below
    // shows that it was not passed on either.
    EXPECT_EQ(queued(), std::vector<unsigned>{msg::toggleFullscreen});
    send(msg::keyDown, vk::escape);
    EXPECT_EQ(queued(), std::vector<unsigned>{msg::quit});

    EXPECT_TRUE(recorder->keys.empty());
    EXPECT_EQ(window.scene->passes, 1);
}

TEST_F(WindowProcTest, HShowsTheKeysAndEscapeHidesThemBeforeItQuits)
{
    send(msg::keyDown, 'H');
    EXPECT_TRUE(showKeys);
    send(msg::keyDown, 'H');
    EXPECT_FALSE(showKeys);
    // The third press shows the keys again, so the first Escape only hides them, and the second
    // one finds them hidden and quits.
    send(msg::keyDown, 'H');
    send(msg::keyDown, vk::escape);
    EXPECT_FALSE(showKeys);
    EXPECT_EQ(keepRunning, 1);
    EXPECT_TRUE(queued().empty());
    send(msg::keyDown, vk::escape);
    EXPECT_EQ(keepRunning, 0);
    EXPECT_EQ(queued(), std::vector<unsigned>{msg::quit});
    EXPECT_TRUE(recorder->keys.empty());
}

// A key that changes a setting shows a note and is remembered; one that changes nothing
// does neither, and the keys that are no settings are not remembered.
TEST_F(WindowProcTest, KeysThatChangeASettingShowANoteAndAreRemembered)
{
    ScratchDirectory scratch;
    const auto path = scratch.path() / "settings.conf";
    SettingsStore store(path.string());
    store.load();
    // windowProc reaches the store through this global, which now points at a local object and has
    // to be cleared before the test ends.
    settingsStore = &store;
    // A digit selects one pass more than its value: '0' gives 1, the starting state, so it stays
    // quiet, and '4' gives 5. S is pressed twice and M three times, so sound ends as it began
    // while mirrors end off.
    const struct {
        int key;
        const char* note;
    } cases[] = {
        {'0', ""},  // one pass already
        {'T', ""},
        {vk::left, ""},
        {'4', "5 passes"},
        {'M', "mirrors off"},
        {'S', "sound off"},
        {'S', "sound on"},
        {'M', "mirrors on"},
        {'M', "mirrors off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Cleared before each key, so that a key which shows nothing is not credited with the note
        // of the one before.
        screenNote.clear();
        send(msg::keyDown, static_cast<std::uintptr_t>(c.key));
        EXPECT_EQ(screenNote.text(), c.note);
    }
    settingsStore = nullptr;
    ASSERT_TRUE(store.save());
    // A fresh store reads the file back, so the check covers what was written and not what the
    // first store remembers.
    SettingsStore saved(path.string());
    saved.load();
    Settings expected;
    expected.passes = 5;
    expected.mirrors = false;
    EXPECT_EQ(saved.values(), expected);
    // The sound switch is not part of the window record, so the keys above must leave it on for
    // later tests.
    EXPECT_TRUE(MusicGenerator::soundOn());
}

// As after F1: each new scene starts with the run's settings, glide included.
TEST_F(WindowProcTest, ANewSceneStartsWithTheRunsSettings)
{
    // startSettings is global. It is copied first and put back right after startScene, before the
    // ASSERT below could leave the test early.
    const Settings saved = startSettings;
    startSettings.passes = 5;
    startSettings.mirrors = false;
    startSettings.glide = false;
    // Without a factory argument the scene makes its own content, which is reached through
    // ButtonSwarm::current. The old scene is destroyed here, and the recorder with it.
    window.scene = std::make_unique<Kaleidoscope>(window.width, window.height);
    startScene(*window.scene);
    startSettings = saved;
    ASSERT_NE(ButtonSwarm::current, nullptr);
    EXPECT_EQ(window.scene->passes, 5);
    EXPECT_TRUE(window.scene->mirrorsOff);
    EXPECT_FALSE(ButtonSwarm::current->snapRef);
    send(msg::keyDown, 'G');
    EXPECT_TRUE(ButtonSwarm::current->snapRef);
    EXPECT_EQ(screenNote.text(), "glide on");
}

TEST_F(WindowProcTest, OtherKeysGoToTheScene)
{
    send(msg::keyDown, '4');
    send(msg::keyDown, 'M');
    send(msg::keyDown, vk::up);
    send(msg::keyDown, 'G');
    EXPECT_EQ(window.scene->passes, 5);
    EXPECT_TRUE(window.scene->mirrorsOff);
    // The digit and M were used up by the scene itself, so only the up arrow and G reach its
    // content, in the order pressed.
    EXPECT_EQ(recorder->keys, (std::vector<int>{vk::up, 'G'}));
    EXPECT_EQ(keepRunning, 1);
    EXPECT_TRUE(queued().empty());
}

TEST_F(WindowProcTest, IgnoredMessagesChangeNothing)
{
    // Releasing a key must not repeat what pressing it does, so the key-ups use keys that act on
    // key-down.
    const Message ignored[] = {
        {msg::keyUp, vk::escape, 0}, {msg::keyUp, vk::f1, 0},         {msg::keyUp, 'T', 0},
        {msg::keyUp, 'M', 0},        {msg::keyUp, '3', 0},            {msg::keyDown, 300, 0},
        {msg::sysCommand, msg::screenSave, 0}, {msg::sysCommand, msg::monitorPower, 0},
    };
    for (const Message& m : ignored) {
        EXPECT_EQ(windowProc(&window, m), 0);
        EXPECT_EQ(keepRunning, 1);
        EXPECT_EQ(fullscreenRequest, 1);
        EXPECT_FALSE(showStatistics);
        EXPECT_EQ(window.scene->passes, 1);
        EXPECT_FALSE(window.scene->mirrorsOff);
        EXPECT_TRUE(recorder->keys.empty());
        EXPECT_TRUE(queued().empty());
    }
}

TEST_F(WindowProcTest, ToggleFlipsTheModeAndEndsTheMessageLoop)
{
    window.active = 0;  // nothing to draw: the loop only handles messages
    // SetUp leaves the request at 1, so the first toggle gives 0 and the second returns it to 1.
    // The loop has to end by itself each time, while keepRunning stays 1 to tell a change of mode
    // from a quit.
    for (int expected : {0, 1}) {
        send(msg::keyDown, vk::f1);
        runMessageLoop(window);
        EXPECT_EQ(fullscreenRequest, expected);
        EXPECT_EQ(keepRunning, 1);
        EXPECT_TRUE(queued().empty());
    }
}

TEST_F(WindowProcTest, EscapeAndCloseQuit)
{
    for (unsigned message : {msg::keyDown, msg::close}) {
        // The first round leaves keepRunning at 0, so it is set again to show that close clears it
        // too.
        keepRunning = 1;
        EXPECT_EQ(send(message, message == msg::keyDown ? vk::escape : 0), 0);
        EXPECT_EQ(keepRunning, 0);
        window.active = 0;
        runMessageLoop(window);  // returns at the quit message
        EXPECT_TRUE(queued().empty());
    }
}

TEST_F(WindowProcTest, MessagesQueuedAheadOfTheQuitAreHandledFirst)
{
    window.active = 0;
    send(msg::keyDown, vk::f1);
    // This key waits behind the toggle that F1 posted. It is still handled before the loop
    // returns, so the toggle does not cut off messages already queued: '2' gives 3 passes.
    postMessage(window.native, {msg::keyDown, '2', 0});
    runMessageLoop(window);
    EXPECT_EQ(window.scene->passes, 3);
    EXPECT_EQ(fullscreenRequest, 0);
}

TEST_F(WindowProcTest, MinimiseStopsDrawingAndRestoreReshapes)
{
    window.active = 1;
    // Minimising sends a size of 0, which must not reach the scene; its width stays 1366.
    send(msg::size, msg::sizeMinimized, 0);
    EXPECT_EQ(window.active, 0);
    EXPECT_EQ(window.scene->width, 1366);

    // A height of 0 is raised to 1 for the scene, while the width of 300 is taken as given.
    send(msg::size, msg::sizeRestored, makeLParam(300, 0));
    EXPECT_EQ(window.active, 1);
    EXPECT_EQ(window.scene->width, 300);
    EXPECT_EQ(window.scene->height, 1);

    // Made inactive by hand, so that the check below proves that maximising alone resumes drawing.
    window.active = 0;
    send(msg::size, msg::sizeMaximized, makeLParam(1358, 704));
    EXPECT_EQ(window.active, 1);
    EXPECT_EQ(window.scene->width, 1358);
    EXPECT_EQ(window.scene->height, 704);

    send(msg::size, 3, makeLParam(10, 10));  // other kinds are left alone
    EXPECT_EQ(window.scene->width, 1358);
}

// The window's own events, as SDL delivers them, through translation into windowProc.
TEST_F(WindowProcTest, OnlyARestoreOrMaximiseResumesAMinimisedWindow)
{
    const auto event = [](Uint8 kind, int w = 0, int h = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = 0;  // the record's, which has no window of its own
        e.window.event = kind;
        e.window.data1 = w;
        e.window.data2 = h;
        return e;
    };
    // The window ID 0 matches the events above, and 1358 x 704 is the size that restore and
    // maximise report, since their own data fields are 0.
    const EventContext context{0, SDL_USEREVENT + 99, 1358, 704};
    // A resize while minimised reshapes the scene to 640 x 480 but leaves it inactive. A restore
    // after that takes the context's 1358 x 704, not the size of the earlier resize.
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        int active;
        int width, height;
    } cases[] = {
        {"resized", {event(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480)}, 1, 640, 480},
        {"resized while minimised",
         {event(SDL_WINDOWEVENT_MINIMIZED), event(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480)}, 0,
         640, 480},
        {"resized while minimised, then restored",
         {event(SDL_WINDOWEVENT_MINIMIZED), event(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480),
          event(SDL_WINDOWEVENT_RESTORED)},
         1, 1358, 704},
        {"minimised, then maximised",
         {event(SDL_WINDOWEVENT_MINIMIZED), event(SDL_WINDOWEVENT_MAXIMIZED)}, 1, 1358, 704},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.active = 1;
        // Each row starts active and at the same size, so nothing carries over from the row
        // before.
        window.scene->reshape(1366, 768);
        for (const SDL_Event& e : c.events) {
            Message m;
            ASSERT_TRUE(translateEvent(e, context, m));
            EXPECT_EQ(windowProc(&window, m), 0);
        }
        EXPECT_EQ(window.active, c.active);
        EXPECT_EQ(window.scene->width, c.width);
        EXPECT_EQ(window.scene->height, c.height);
    }
}

TEST_F(WindowProcTest, PointerIsDividedByTheDesktopSizeAndKeptWithinZeroToOne)
{
    // While a button is held the pointer is reported from anywhere on the desktop.
    const struct {
        // The divisor is the window record's 1366 x 768 and not the client area, so x = 1357 gives
        // about 0.993. Negative positions must keep their sign through makeLParam: -5 read as
        // unsigned 16 bits would be 65531 and end at 1 instead of 0. The last row uses both ends
        // of the signed 16-bit range.
        int x, y;
        float expectedX, expectedY;
    } cases[] = {
        {1357, 703, 1357.0f / 1366.0f, 703.0f / 768.0f},
        {0, 0, 0.0f, 0.0f},
        {-5, 10, 0.0f, 10.0f / 768.0f},
        {-2100, -300, 0.0f, 0.0f},
        {1366, 768, 1.0f, 1.0f},
        {2999, 900, 1.0f, 1.0f},
        {-32768, 32767, 0.0f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        recorder->steered.clear();
        send(msg::mouseMove, 0, makeLParam(c.x, c.y));
        // Exactly one position must have arrived, and ASSERT guards the [0] accesses that follow.
        ASSERT_EQ(recorder->steered.size(), 1u);
        EXPECT_FLOAT_EQ(recorder->steered[0].first, c.expectedX);
        EXPECT_FLOAT_EQ(recorder->steered[0].second, c.expectedY);
    }
}

TEST_F(WindowProcTest, DraggingOutsideKeepsTheSwarmWithinFourToThirtySixReflections)
{
    // Needs the real swarm instead of the recorder, since the limits on the reflections are kept
    // there.
    window.scene = std::make_unique<Kaleidoscope>(window.width, window.height);
    ASSERT_NE(ButtonSwarm::current, nullptr);
    for (int x : {-2100, -1, 1366, 2999, -32768, 32767}) {
        SCOPED_TRACE(x);
        send(msg::mouseMove, 0, makeLParam(x, 300));
        EXPECT_GE(ButtonSwarm::current->targetRef, 4);
        EXPECT_LE(ButtonSwarm::current->targetRef, 36);
        // The limits must hold in the values drawn in each frame, and not only in the target set
        // by the pointer.
        for (int frame = 0; frame < 3; ++frame) {
            window.scene->draw(Kaleidoscope::allowMirrors);
            EXPECT_GE(window.scene->nbrReflections, 4.0f);
            EXPECT_LE(window.scene->nbrReflections, 36.0f);
            EXPECT_GE(window.scene->ms.nbrRef, 4);
            EXPECT_LE(window.scene->ms.nbrRef, 36);
        }
    }
}

TEST_F(WindowProcTest, WithoutASceneMessagesAreSafe)
{
    // Key, pointer and size messages can arrive while no scene exists; windowProc must still
    // return 0 for them instead of using the empty pointer.
    window.scene.reset();
    for (const Message& m : {Message{msg::keyDown, '5', 0}, Message{msg::keyDown, 'P', 0},
                             Message{msg::mouseMove, 0, makeLParam(3, 4)},
                             Message{msg::size, msg::sizeRestored, makeLParam(3, 4)}})
        EXPECT_EQ(windowProc(&window, m), 0);
}

}  // namespace
