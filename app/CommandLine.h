// The command line: none is needed; a few courtesies for terminal users, and the
// screen-saver mode that draws into a window another program owns.
#pragma once
#include <optional>
#include <string>

struct CommandLine {
    enum class Action { run, help, version, error };

    Action action = Action::run;
    bool windowed = false;       // start in the framed window instead of full screen
    bool mute = false;           // silent, paced output instead of the sound device
    bool sound = false;          // screen-saver mode: play the music after all
    bool listen = false;         // follow whatever the desktop plays instead of our music
    bool record = false;         // start recording the music at once
    bool root = false;           // screen-saver mode, into the daemon's window or the root
    unsigned long windowId = 0;  // screen-saver mode, into this window; 0 when not given
    int passes = 0;              // drawing passes to start with, 1..10; 0 when not given
    std::optional<double> volumeDb;  // our music's volume for this run, -30..12 dB
    std::optional<int> fps;          // frames a second, 0..1000 (0: the display's rate); a
                                     // video's rate, 1..240
    std::optional<unsigned> seed;    // the seed of the swarm and the music
    // Making a video instead of showing the picture: the file, and what it is to be.
    std::string render;              // empty when no video is to be made
    std::optional<double> seconds;   // its length, 0 < S <= 86400
    int width = 0, height = 0;       // its frame size; 0 when not given
    std::string audio;               // the song it follows; empty for our music
    std::string error;           // what was wrong, for Action::error

    bool screenSaver() const { return root || windowId != 0; }
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// An X window id in decimal, or in hexadecimal after 0x; false for anything else,
// including 0 and values beyond 32 bits.
bool parseWindowId(const char* text, unsigned long& id);

// The window screen-saver mode draws into: the one given, else the one the daemon names
// in XSCREENSAVER_WINDOW (passed as daemonWindow, null when unset), else 0 for the root
// window. False, with the reason, when the daemon's value is not a window id.
bool screenSaverWindow(const CommandLine& line, const char* daemonWindow, unsigned long& id,
                       std::string& error);

// A frame size "WIDTHxHEIGHT", each 16 to 8192 pixels; false for anything else.
bool parseFrameSize(const char* text, int& width, int& height);

// The text of --help: usage, keys and exit statuses.
const char* usageText();
