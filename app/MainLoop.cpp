// Start-up, the outer loop that builds a window per mode, the message loop and the
// teardown order: scene before window, window before the video layer.
#include "app/GLWindow.h"

#include <GL/gl.h>

#include <cmath>

#include "app/KeysOverlay.h"
#include "app/MediaBridge.h"
#include "app/QuitSignals.h"
#include "app/RecordingSign.h"
#include "app/Statistics.h"
#include "soundserver/SharedClock.h"
#include "scene/ButtonSwarm.h"
#include "sound/MusicGenerator.h"

int keepRunning = 0;
int fullscreenRequest = 1;
bool showStatistics = false;
Settings startSettings;
SettingsStore* settingsStore = nullptr;
bool showKeys = false;
OnScreenNote screenNote;
bool startHint = false;
bool startRecording = false;
std::optional<unsigned> startSeed;
MusicRecorder musicRecorder;
GLWindow* glWindow = nullptr;

const char* windowTitle(const GLWindow& window, bool recording)
{
    return recording ? "Prismoth (recording)" : window.title;
}

void startScene(Kaleidoscope& scene)
{
    scene.passes = startSettings.passes;
    scene.mirrorsOff = !startSettings.mirrors;
    if (ButtonSwarm::current)
        ButtonSwarm::current->snapRef = startSettings.glide;
}

void startPacing(GLWindow& window)
{
    const int granted = requestVsync(window.native, 1);
    window.pacer = std::make_unique<FramePacer>(displayRefreshHz(window.native), startSettings.fps,
                                                granted > 0);
    window.swapInterval = granted;
}

void renderFrame(GLWindow& window)
{
    if (!window.pacer)
        startPacing(window);
    FramePacer& pacer = *window.pacer;
    // A frame stays up for one interval: it is drawn for the middle of that time, so that
    // on average the picture and the sound are centred on each other.
    const std::int64_t showNs = pacer.begin(steadyNowNs()) + pacer.intervalNs() / 2;
    window.scene->draw(Kaleidoscope::allowMirrors, showNs);
    window.scene->guardFrame();
    if (showStatistics)
        drawStatistics();
    // The frame is complete here, before the swap leaves the back buffer undefined.
    window.scene->writePendingSnapshot();
    // Asked each frame: a failed write ends a recording without a key.
    const bool recording = musicRecorder.recording();
    if (recording != window.titleRecording) {
        setWindowTitle(window.native, windowTitle(window, recording));
        window.titleRecording = recording;
    }
    // After the snapshot, which stays a clean picture.
    if (recording && window.fullscreen)
        drawRecordingSign(window.scene->width, window.scene->height);
    if (currentFont) {
        drawNote(*currentFont, screenNote.text());
        if (showKeys)
            drawKeyTable(*currentFont);
    }
    // The frame is finished before the swap, so that its working time is known and the
    // next one can be begun as late as it allows; where the timer paces, the swap then
    // only puts it up and the picture appears on time.
    glFinish();
    const std::int64_t swapNs = pacer.swapAt(steadyNowNs());
    sleepUntil(swapNs, 2 * pacer.intervalNs());
    const std::int64_t callNs = steadyNowNs();
    swapBuffers(window.native);
    // Many drivers return from a swap that waits for the refresh at once and hold the
    // next frame's first call instead, which would count as that frame's work and keep
    // its picture a refresh old. Finishing here waits for the swap itself.
    glFinish();
    pacer.swapped(callNs, steadyNowNs());
    frameStatistics.frame(steadyNowNs(), Kaleidoscope::stepsTaken());
    if (pacer.swapInterval() != window.swapInterval)
        window.swapInterval = requestVsync(window.native, pacer.swapInterval());
}

bool frameDue(GLWindow& window, bool takeMessages)
{
    if (!window.pacer)
        return true;
    const std::int64_t at = window.pacer->drawAt();
    if (steadyNowNs() >= at)
        return true;
    // Keys and other messages that come meanwhile are taken first, and shown in the frame.
    if (takeMessages)
        waitMessageUntil(at);
    else
        sleepUntil(at, 2 * window.pacer->intervalNs());
    return steadyNowNs() >= at;
}

void runMessageLoop(GLWindow& window)
{
    for (;;) {
        // SIGINT or SIGTERM ends both loops, as Escape does.
        if (quitSignalled()) {
            keepRunning = 0;
            return;
        }
        serviceMediaControls(window);
        Message m;
        if (peekMessage(window.native, m)) {
            if (m.message == msg::quit)
                return;
            windowProc(&window, m);
        } else if (window.active && window.scene) {
            if (frameDue(window))
                renderFrame(window);
        } else {
            // Bounded, so a quit signal is seen while minimised too.
            waitMessage();
        }
    }
}

int runApplication(bool startFullscreen)
{
    // First, so a signal during the slow start (video layer, music pre-roll) is kept.
    installQuitSignals();
    Application application;
    GLWindow window;
    glWindow = &window;

    // The displays can only be measured once the video layer runs.
    if (!registerWindowClass(application)) {
        messageBox("Error Registering Window Class!");
        glWindow = nullptr;
        return -1;
    }
    window.application = &application;
    window.display = pointerDisplay();
    window.fullscreen = startFullscreen ? 1 : 0;

    // Every frame of the music passes the recorder, which keeps them while recording;
    // recording carries over the rebuild between modes.
    MusicGenerator::setFrameTap(&musicRecorder);
    if (startRecording)
        musicRecorder.start();

    keepRunning = 1;
    fullscreenRequest = window.fullscreen;
    while (keepRunning && !quitSignalled()) {
        window.fullscreen = fullscreenRequest;
        if (!createGLWindow(window)) {
            messageBox("Error Creating OpenGL Window");
            keepRunning = 0;
            break;
        }
        // A signal while the window was being made spares the music's start-up.
        if (!quitSignalled()) {
            SceneOptions options;
            options.seed = startSeed;
            startSeed.reset();
            window.scene = std::make_unique<Kaleidoscope>(window.width, window.height,
                                                          defaultContent, options);
            startScene(*window.scene);
            // Text as large to the eye as on an unscaled display, drawn at every pixel.
            const int dpi = static_cast<int>(
                std::lround(displayDpi(window.native) * pixelScale(window.native)));
            currentFont = std::make_unique<BitmapFont>("Comic Sans MS", 12, 400, dpi);
            // From the first picture on, not from the start of the slow start-up.
            if (startHint)
                screenNote.show("H: keys", std::chrono::seconds(4));
            startHint = false;
        }
        runMessageLoop(window);
        currentFont.reset();
        window.scene.reset();
        window.pacer.reset();
        destroyGLWindow(window);
    }

    unregisterWindowClass(application);
    glWindow = nullptr;
    // The files are finished by their own threads; the end waits for them, all within
    // one bound, as they are written side by side.
    const auto finishBy = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    musicRecorder.stop();
    MusicGenerator::setFrameTap(nullptr);
    musicRecorder.finishAll(std::chrono::seconds(10));
    Kaleidoscope::finishSnapshots(std::chrono::duration_cast<std::chrono::milliseconds>(
        finishBy - std::chrono::steady_clock::now()));
    return 0;
}
