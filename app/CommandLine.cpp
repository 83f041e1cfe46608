#include "app/CommandLine.h"

#include <cstring>

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (!std::strcmp(arg, "--version")) {
            line.action = CommandLine::Action::version;
            return line;
        }
        if (!std::strcmp(arg, "--windowed")) {
            line.windowed = true;
        } else if (!std::strcmp(arg, "--mute")) {
            line.mute = true;
        } else {
            line.action = CommandLine::Action::error;
            line.error = arg[0] == '-' ? std::string("unknown option '") + arg + "'"
                                       : std::string("unexpected argument '") + arg + "'";
            return line;
        }
    }
    return line;
}

const char* usageText()
{
    return "Usage: prismoth [--windowed] [--mute]\n"
           "A kaleidoscope that makes its own music.\n"
           "\n"
           "  --windowed  start in a window instead of full screen\n"
           "  --mute      play no sound (the pictures keep their pace)\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Keys: Escape quit, F1 full screen or window, P save a snapshot (PNG in the\n"
           "working directory), T statistics, M mirrors, 0-9 one to ten passes,\n"
           "Left/Right feedback scale, Up spin, Down respawn, G reflection glide.\n"
           "Mouse: across sets the number of reflections, down kicks the rotation.\n"
           "\n"
           "Exit status: 0 normally, 2 for a wrong command line, 255 when no display\n"
           "can be opened.\n";
}
