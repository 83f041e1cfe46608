// The command line: none is needed; a few courtesies for terminal users.
#pragma once
#include <string>

struct CommandLine {
    enum class Action { run, help, version, error };

    Action action = Action::run;
    bool windowed = false;  // start in the framed window instead of full screen
    bool mute = false;      // silent, paced output instead of the sound device
    std::string error;      // what was wrong, for Action::error
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The text of --help: usage, keys and exit statuses.
const char* usageText();
