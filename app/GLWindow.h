// The shell's records and operations: the window record, the process-wide switches and
// the steps of start-up, the message loop and teardown.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>

#include "app/Messages.h"
#include "app/OnScreenNote.h"
#include "app/Platform.h"
#include "app/Settings.h"
#include "scene/Kaleidoscope.h"
#include "sound/MusicRecorder.h"
#include "timing/FramePacer.h"

struct Application {
    const char* className = "OpenGL";
};

struct GLWindow {
    std::unique_ptr<Kaleidoscope> scene;  // empty while no scene exists
    NativeWindow native;                  // window and its OpenGL context
    Application* application = nullptr;
    const char* title = "Prismoth";
    // Size of the display the window opens on, in the drawable's pixels; resizing never
    // changes it.
    int width = 0;
    int height = 0;
    int display = 0;  // that display: the pointer's at start, then the one the window was on
    int bits = 32;
    int fullscreen = 1;
    int active = 0;  // frames are drawn only while set
    bool titleRecording = false;  // the title says the music is being recorded
    std::unique_ptr<FramePacer> pacer;  // when frames are drawn; made with the context
    int swapInterval = 0;               // what the driver was last asked for
    // Where the last framed window was, for the next one on the same display.
    std::optional<WindowSpot> framedAt;
    int framedDisplay = -1;
};

// 1 while the outer loop is to build another window after the message loop ends.
extern int keepRunning;
// The mode of the next window: 1 full screen, 0 framed.
extern int fullscreenRequest;
// The statistics overlay switch; outlives windows and scenes.
extern bool showStatistics;
// The settings the run started with, from the settings file and the command line; each
// new scene starts with their passes, mirrors and glide.
extern Settings startSettings;
// Where keys' changes of a setting are remembered; null where nothing is kept (screen
// saver, tests).
class SettingsStore;
extern SettingsStore* settingsStore;
// The table of keys (H); outlives windows and scenes.
extern bool showKeys;
// The note over the picture: what a key changed, or the first start's hint.
extern OnScreenNote screenNote;
// Whether the first scene shows the hint that H lists the keys (no settings file yet).
extern bool startHint;
// Whether the first scene starts recording the music (--record).
extern bool startRecording;
// The first scene's seed (--seed); later scenes take theirs from the time.
extern std::optional<unsigned> startSeed;
// The program's recorder of the music (R); outlives windows and scenes.
extern MusicRecorder musicRecorder;
// The one window record, for the reshape path.
extern GLWindow* glWindow;

// Starts the video layer; on failure shows why and returns false.
bool registerWindowClass(Application& application);
void unregisterWindowClass(Application& application);
// Window and context for the record's mode on the record's display, whose size becomes
// the record's; true when ready to draw.
bool createGLWindow(GLWindow& window);
bool destroyGLWindow(GLWindow& window);
// A client position over the record's (display) size, kept within 0..1. While a button is held the
// pointer is reported from outside the window too; unclamped, that would take the
// reflection count (4 * 3^(2x)) below 4 or above 36.
float pointerFraction(int position, int size);
// The one place where messages and keys act.
std::intptr_t windowProc(GLWindow* window, const Message& message);
void requestQuit(GLWindow& window);
// The settings as the running program has them now, as keys change them.
Settings liveSettings(const GLWindow& window);
void requestFullscreenToggle(GLWindow& window);
// Gives a new scene the run's start settings: passes, mirrors and glide.
void startScene(Kaleidoscope& scene);
// Passes a new client size to the scene, if there is one.
void reshapeScene(int width, int height);
// Starts the frames' pace for a new context: the display's rate, the run's cap.
void startPacing(GLWindow& window);
// Whether the next frame is due to be begun; if not, waits until it is, or until a message
// comes where takeMessages.
bool frameDue(GLWindow& window, bool takeMessages = true);
// One frame: drawn for the moment it will be shown, held until then, swapped.
void renderFrame(GLWindow& window);
// The title for a window, with or without the recording note.
const char* windowTitle(const GLWindow& window, bool recording);
// Handles messages and draws whenever none is waiting, until the window's quit message.
void runMessageLoop(GLWindow& window);
// The whole program, starting full screen or framed; returns the exit status.
int runApplication(bool startFullscreen = true);
