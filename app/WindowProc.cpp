// windowProc: the message table and the key table, and the requests it makes.
#include "app/GLWindow.h"

#include <algorithm>
#include <chrono>

#include "app/KeyCodes.h"
#include "app/SettingsStore.h"
#include "scene/ButtonSwarm.h"
#include "sound/MusicGenerator.h"

namespace {

constexpr auto noteLasting = std::chrono::milliseconds(1500);

// What the platform does with a message nobody takes: nothing that concerns us.
std::intptr_t defaultHandling()
{
    // The same 0 that handled messages return, so the result does not tell the caller which it
    // was.
    return 0;
}

// Each key's change of a setting is shown in a note and remembered for the next start.
void settingsChanged(const Settings& before, const Settings& after)
{
    for (SettingKey key : changedSettings(before, after)) {
        // The store is null in a screen saver run, where main() sets none; the note is still
        // shown.
        if (settingsStore)
            settingsStore->remember(key, after);
        screenNote.show(settingNote(key, after), noteLasting);
    }
}

void keyDown(GLWindow* window, int code)
{
    const Settings before = liveSettings(*window);
    switch (code) {
    case vk::escape:
        // While the table shows, Escape only hides it.
        if (showKeys)
            showKeys = false;
        else
            requestQuit(*window);
        break;
    case 'H':
        showKeys = !showKeys;
        // The hint has done its work.
        screenNote.clear();
        break;
    case 'P':
        if (window->scene)
            window->scene->saveSnapshot();
        break;
    case 'T':
        showStatistics = !showStatistics;
        break;
    case 'R': {
        const bool wasRecording = musicRecorder.recording();
        // While listening the music is someone else's; a recording under way just rests.
        musicRecorder.setUnavailable(Kaleidoscope::listening() && !wasRecording
                                         ? "listening to the desktop's sound, not playing our music"
                                         : "");
        musicRecorder.toggle();
        if (musicRecorder.recording() != wasRecording)
            screenNote.show(wasRecording ? "recording stopped" : "recording", noteLasting);
        else if (!wasRecording)
            screenNote.show(musicRecorder.whyNot(), noteLasting);
        break;
    }
    case vk::f1:
        requestFullscreenToggle(*window);
        break;
    default:
        if (window->scene)
            window->scene->keyDown(code);
        break;
    }
    settingsChanged(before, liveSettings(*window));
}

}  // namespace

Settings liveSettings(const GLWindow& window)
{
    // The starting settings fill in for what has no live object yet: without a scene, passes and
    // mirrors keep their starting values, and without a swarm so does glide.
    Settings now = startSettings;
    if (window.scene) {
        now.passes = window.scene->passes;
        now.mirrors = !window.scene->mirrorsOff;
    }
    if (ButtonSwarm::current)
        now.glide = ButtonSwarm::current->snapRef;
    now.sound = MusicGenerator::soundOn();
    now.listen = Kaleidoscope::listening();
    now.volumeDb = MusicGenerator::volumeDb();
    return now;
}

float pointerFraction(int position, int size)
{
    // A window without a size would mean dividing by zero.
    if (size <= 0)
        return 0.0f;
    // In a window 1000 wide, position 250 gives 0.25, while -20 gives 0 and 1200 gives 1.
    return std::clamp(static_cast<float>(position) / static_cast<float>(size), 0.0f, 1.0f);
}

std::intptr_t windowProc(GLWindow* window, const Message& m)
{
    if (!window)
        return defaultHandling();
    switch (m.message) {
    case msg::create:
        return 0;
    case msg::size:
        if (m.wParam == msg::sizeMinimized) {
            window->active = 0;
            return 0;
        }
        if (m.wParam == msg::sizeRestored || m.wParam == msg::sizeMaximized) {
            window->active = 1;
            reshapeScene(loWord(m.lParam), hiWord(m.lParam));
            return 0;
        }
        if (m.wParam == msg::sizeChanged) {
            reshapeScene(loWord(m.lParam), hiWord(m.lParam));
            // A window the desktop has just given its size may have swapped unpaced until
            // then (a compositor paces only a surface it shows): the pace is judged afresh.
            window->pacer.reset();
            return 0;
        }
        return defaultHandling();
    case msg::sysCommand:
        if (m.wParam == msg::screenSave || m.wParam == msg::monitorPower)
            return 0;
        return defaultHandling();
    case msg::close:
        requestQuit(*window);
        return 0;
    case msg::keyDown:
        if (m.wParam > 255)
            return defaultHandling();
        keyDown(window, static_cast<int>(m.wParam));
        return 0;
    case msg::keyUp:
        return m.wParam > 255 ? defaultHandling() : 0;
    case msg::mouseMove:
        if (window->scene && window->scene->swarm) {
            // Signed, as a pointer held outside the window reports negative positions.
            const int x = static_cast<std::int16_t>(loWord(m.lParam));
            const int y = static_cast<std::int16_t>(hiWord(m.lParam));
            window->scene->swarm->steer(pointerFraction(x, window->width),
                                        pointerFraction(y, window->height));
        }
        return 0;
    case msg::toggleFullscreen:
        fullscreenRequest = fullscreenRequest == 1 ? 0 : 1;
        postMessage(window->native, {msg::quit, 0, 0});
        return defaultHandling();
    default:
        return defaultHandling();
    }
}

void requestQuit(GLWindow& window)
{
    postMessage(window.native, {msg::quit, 0, 0});
    // Clearing this as well makes the quit one for the program and not just for the window.
    keepRunning = 0;
}

void requestFullscreenToggle(GLWindow& window)
{
    // Only posted: the change starts when the message comes back through windowProc(), not inside
    // the key handler.
    postMessage(window.native, {msg::toggleFullscreen, 0, 0});
}

void reshapeScene(int width, int height)
{
    // Does nothing while no scene exists, as can happen when a window is being created. A height
    // of 0 or less becomes 1, so the scene is not given an empty or negative one.
    if (glWindow && glWindow->scene)
        glWindow->scene->reshape(width, height > 0 ? height : 1);
}
