// Prismoth's entry point: a kaleidoscope that makes its own music. Started without
// arguments it opens full screen and plays on the default sound output.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/GLWindow.h"
#include "app/MediaBridge.h"
#include "app/QuitSignals.h"
#include "app/ScreenSaver.h"
#include "app/SettingsStore.h"
#include "app/StandardDescriptors.h"
#include "render/VideoRender.h"
#include "sound/MusicGenerator.h"
#include "soundserver/SoundServer.h"

namespace {

// A video made offline needs neither the window shell nor the sound server.
int makeVideo(const CommandLine& line)
{
    RenderOptions options;
    options.path = line.render;
    if (line.seconds) {
        options.seconds = *line.seconds;
        options.secondsGiven = true;
    }
    if (line.width) {
        options.width = line.width;
        options.height = line.height;
    }
    if (line.fps)
        options.fps = *line.fps;
    if (line.passes)
        options.passes = line.passes;
    options.seed = line.seed;
    options.volumeDb = line.volumeDb;
    options.song = line.audio;
    installQuitSignals();
    return renderVideo(options, quitSignalled);
}

}  // namespace

int main(int argc, char** argv)
{
    openClosedStandardDescriptors();
    const CommandLine line = parseCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::help:
        std::fputs(usageText(), stdout);
        return 0;
    case CommandLine::Action::version:
        std::printf("prismoth %s\n", PRISMOTH_VERSION);
        return 0;
    case CommandLine::Action::error:
        std::fprintf(stderr, "prismoth: %s\nTry 'prismoth --help' for more information.\n",
                     line.error.c_str());
        return 2;
    case CommandLine::Action::run:
        break;
    }
    if (!line.render.empty())
        return makeVideo(line);
    if (line.screenSaver()) {
        // The daemon's settings rule here: the settings file is neither read nor written.
        if (line.passes)
            startSettings.passes = line.passes;
        if (line.volumeDb)
            MusicGenerator::setVolumeDb(*line.volumeDb);
        // A screen saver should look right at a modest rate and leave the machine alone.
        startSettings.fps = line.fps ? *line.fps : 30;
        startSeed = line.seed;
        Kaleidoscope::listenFromStart(line.listen);
        unsigned long window = 0;
        std::string error;
        if (!screenSaverWindow(line, std::getenv("XSCREENSAVER_WINDOW"), window, error)) {
            std::fprintf(stderr, "prismoth: %s\n", error.c_str());
            return 1;
        }
        // A screen saver is silent unless asked; the music still paces the picture.
        if (!line.sound)
            MusicGenerator::setSoundOn(false);
        const int status = runScreenSaver(window);
        SoundServer::shutdown();
        return status;
    }

    SettingsStore store(
        SettingsStore::pathFrom(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")));
    store.load();
    settingsStore = &store;
    startHint = !store.found();
    // The options are for this run only: they change what it starts with, not the file.
    startSettings = store.values();
    if (line.passes)
        startSettings.passes = line.passes;
    if (line.mute)
        startSettings.sound = false;
    if (line.listen)
        startSettings.listen = true;
    if (line.volumeDb)
        startSettings.volumeDb = *line.volumeDb;
    if (line.fps)
        startSettings.fps = *line.fps;
    startSeed = line.seed;
    MusicGenerator::setSoundOn(startSettings.sound);
    MusicGenerator::setVolumeDb(startSettings.volumeDb);
    Kaleidoscope::listenFromStart(startSettings.listen);
    startRecording = line.record;
    startMediaControls(startSettings);
    const int status = runApplication(!line.windowed);
    stopMediaControls();
    settingsStore = nullptr;
    store.save();
    SoundServer::shutdown();
    return status;
}
