// Prismoth's entry point: a kaleidoscope that makes its own music. Started without
// arguments it opens full screen and plays on the default sound output.
#include <cstdio>
#include <memory>

#include "app/CommandLine.h"
#include "app/GLWindow.h"
#include "sound/MusicGenerator.h"
#include "sound/SilentPacedOutput.h"

namespace {

std::unique_ptr<AudioOutput> makeSilentOutput()
{
    return std::make_unique<SilentPacedOutput>();
}

}  // namespace

int main(int argc, char** argv)
{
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
    if (line.mute)
        MusicGenerator::setOutputFactory(makeSilentOutput);
    return runApplication(!line.windowed);
}
