#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CommandLine, ArgumentListsAndTheirOutcomes)
{
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        A action;
        bool windowed, mute;
        const char* error;
    } cases[] = {
        {{}, A::run, false, false, ""},
        {{"--windowed"}, A::run, true, false, ""},
        {{"--mute"}, A::run, false, true, ""},
        {{"--mute", "--windowed", "--mute"}, A::run, true, true, ""},
        {{"--help"}, A::help, false, false, ""},
        {{"-h"}, A::help, false, false, ""},
        {{"--windowed", "--version"}, A::version, true, false, ""},
        {{"--version", "--bogus"}, A::version, false, false, ""},
        {{"--bogus"}, A::error, false, false, "unknown option '--bogus'"},
        {{"--windowed", "-x"}, A::error, true, false, "unknown option '-x'"},
        {{"--Windowed"}, A::error, false, false, "unknown option '--Windowed'"},
        {{"--window"}, A::error, false, false, "unknown option '--window'"},
        {{"snap.png"}, A::error, false, false, "unexpected argument 'snap.png'"},
        {{""}, A::error, false, false, "unexpected argument ''"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"prismoth"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandLine line = parseCommandLine(static_cast<int>(argv.size()), argv.data());
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(line.action, c.action) << label;
        EXPECT_EQ(line.windowed, c.windowed) << label;
        EXPECT_EQ(line.mute, c.mute) << label;
        EXPECT_EQ(line.error, c.error) << label;
    }
}

}  // namespace
