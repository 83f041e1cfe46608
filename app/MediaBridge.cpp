#include "app/MediaBridge.h"

#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/GLWindow.h"
#include "app/MediaKeys.h"
#include "app/TextEncoding.h"
#include "common/StderrLines.h"
#include "desktop/IconLocation.h"
#include "desktop/ListenedTrack.h"
#include "desktop/MediaControls.h"
#include "desktop/PlainText.h"

namespace {

// Long enough to read a title and an artist.
constexpr auto trackNoteLasting = std::chrono::seconds(4);

std::unique_ptr<MediaControls> controls;

PlayerState playerState(const Settings& settings)
{
    return {settings.sound, settings.listen};
}

}  // namespace

void startMediaControls(const Settings& start)
{
    if (controls)
        return;
    PlayerIdentity identity;
    identity.artUrl = iconUrl("prismoth", std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"),
                              std::getenv("HOME"));
    controls = std::make_unique<MediaControls>();
    controls->start(identity, playerState(start));
}

void stopMediaControls()
{
    controls.reset();
}

void serviceMediaControls(GLWindow& window)
{
    if (!controls)
        return;
    for (MediaCommand command : controls->takeCommands()) {
        // Each command sees what the one before it did.
        const Settings now = liveSettings(window);
        for (const Message& m : mediaMessages(command, now.sound, now.listen))
            windowProc(&window, m);
    }
    const Settings now = liveSettings(window);
    controls->publish(playerState(now));
    if (auto note = controls->takeNote()) {
        // One that was on its way as listening ended names a track no longer heard.
        if (!now.listen)
            return;
        sayOnStderr("Prismoth: " + *note);
        screenNote.show(toWindows1252(plainText(*note, screenNoteChars)), trackNoteLasting);
    }
}
