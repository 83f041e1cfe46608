/*
 * Checks what the command line parser makes of whole argument lists, and which window a parsed
 * line leads to in screen-saver mode. Each test walks a table whose rows hold the arguments and
 * the expected outcome; the list goes through `parse`, and the resulting fields are compared with
 * the row. The last test hands the parsed line on to `screenSaverWindow`, together with a value
 * the daemon might have set. Rows share no state, so their order does not matter and a new case is
 * one more row. Error texts are compared whole, so a change of wording in the parser has to be
 * made here too.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Builds the argument count and array that `main` would get and hands them to the parser. The
// pointer array lives only for this call, while the strings are literals and outlast it. An empty
// list still gives a count of 1, for the program's name.
CommandLine parse(const std::vector<const char*>& args)
{
    // Slot 0 is the program's name, which the parser has to pass over: were it read as an
    // argument, the empty list would end in an "unexpected argument" error instead of a plain run.
    std::vector<const char*> argv{"prismoth"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Unlike the array given to `main`, this one has no null pointer after its last entry, so the
    // count alone marks the end: {"--mute"} arrives as 2 entries, and reading a third would run
    // past the vector.
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Besides the plain switches, the rows fix how reading ends. After --version a bad option no
// longer matters, so "--version --bogus" is still a version request, while a switch read earlier
// keeps its effect. Names must match in full and in case: "--window" and "--Windowed" are both
// unknown. A leading dash decides between "unknown option" and "unexpected argument", and an empty
// string counts as an argument.
TEST(CommandLine, ArgumentListsAndTheirOutcomes)
{
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        A action;
        // Expected in error rows as well: "--windowed -x" fails at "-x", yet windowed stays true
        // from the option before it.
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
        {{"-windowed"}, A::error, false, false, "unknown option '-windowed'"},
        {{"snap.png"}, A::error, false, false, "unexpected argument 'snap.png'"},
        {{""}, A::error, false, false, "unexpected argument ''"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        // EXPECT rather than ASSERT: a mismatch is reported and the loop goes on, so one run shows
        // every row and field that is off.
        EXPECT_EQ(line.action, c.action) << label;
        EXPECT_EQ(line.windowed, c.windowed) << label;
        EXPECT_EQ(line.mute, c.mute) << label;
        EXPECT_EQ(line.error, c.error) << label;
    }
}

// The screen-saver options, the passes and their conflicts.
TEST(CommandLine, ScreenSaverOptions)
{
    using A = CommandLine::Action;
    // Window ids are decimal, or hexadecimal after 0x or 0X, so 4194316 and 0x40000C are the same
    // window. "012" is 12; a conversion that guesses the base from the leading zero would read it
    // as octal and give 10. Passes are stricter: "010" and "+3" are refused although their values
    // would be in range.
    struct Case {
        std::vector<const char*> args;
        A action;
        // Stays true in the conflict rows, because a conflict does not undo what was read: "--root
        // --window-id 5" ends in an error with root true and the id 5. With --help added the same
        // pair is no error at all, since help goes before the conflict.
        bool root;
        // 0 stands for no id given, which is unambiguous because the parser refuses "0" as a
        // value. The largest id accepted is 0xFFFFFFFF; 0x100000000, one more, needs a 33rd bit
        // and is refused. When the option is repeated the last one counts: 0x2 and then 3 gives 3.
        unsigned long windowId;
        bool sound;
        // 0 when the option is absent or its value was refused; a given number lies from 1 to 10,
        // so the two cannot be confused.
        int passes;
        // A missing value is reported with the option as it was typed, with one dash or two, and a
        // bad value with the value itself. Conflicts name the two-dash form even when "-root" was
        // typed.
        const char* error;
    } cases[] = {
        {{"--root"}, A::run, true, 0, false, 0, ""},
        {{"-root"}, A::run, true, 0, false, 0, ""},
        {{"--root", "--sound", "--passes", "10"}, A::run, true, 0, true, 10, ""},
        {{"--window-id", "4194316"}, A::run, false, 4194316, false, 0, ""},
        {{"-window-id", "0x40000C"}, A::run, false, 0x40000C, false, 0, ""},
        {{"--window-id", "0Xffffffff"}, A::run, false, 0xFFFFFFFFul, false, 0, ""},
        {{"--window-id", "0x2", "--window-id", "3"}, A::run, false, 3, false, 0, ""},
        {{"--window-id", "0XAF"}, A::run, false, 0xAF, false, 0, ""},
        {{"--window-id", "012"}, A::run, false, 12, false, 0, ""},  // decimal, a leading zero
        {{"--passes", "1"}, A::run, false, 0, false, 1, ""},
        {{"--windowed", "--passes", "7"}, A::run, false, 0, false, 7, ""},
        {{"--sound"}, A::run, false, 0, true, 0, ""},
        {{"--window-id"}, A::error, false, 0, false, 0, "option '--window-id' needs a window id"},
        {{"-window-id"}, A::error, false, 0, false, 0, "option '-window-id' needs a window id"},
        {{"--window-id", "0"}, A::error, false, 0, false, 0,
         "'0' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", "0x"}, A::error, false, 0, false, 0,
         "'0x' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", "0x100000000"}, A::error, false, 0, false, 0,
         "'0x100000000' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", "12ab"}, A::error, false, 0, false, 0,
         "'12ab' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", "12AB"}, A::error, false, 0, false, 0,
         "'12AB' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", "5x10"}, A::error, false, 0, false, 0,
         "'5x10' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", "-5"}, A::error, false, 0, false, 0,
         "'-5' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", " 5"}, A::error, false, 0, false, 0,
         "' 5' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--window-id", "99999999999999999999999"}, A::error, false, 0, false, 0,
         "'99999999999999999999999' is not a window id (decimal, or hexadecimal after 0x)"},
        {{"--passes"}, A::error, false, 0, false, 0, "option '--passes' needs a number from 1 to 10"},
        {{"--passes", "0"}, A::error, false, 0, false, 0, "'0' is not a number of passes from 1 to 10"},
        {{"--passes", "11"}, A::error, false, 0, false, 0, "'11' is not a number of passes from 1 to 10"},
        {{"--passes", "+3"}, A::error, false, 0, false, 0, "'+3' is not a number of passes from 1 to 10"},
        {{"--passes", "010"}, A::error, false, 0, false, 0, "'010' is not a number of passes from 1 to 10"},
        {{"--passes", ""}, A::error, false, 0, false, 0, "'' is not a number of passes from 1 to 10"},
        {{"--root", "--window-id", "5"}, A::error, true, 5, false, 0,
         "'--root' and '--window-id' cannot be used together"},
        {{"--windowed", "-root"}, A::error, true, 0, false, 0,
         "'--windowed' cannot be used with '--root' or '--window-id'"},
        {{"--root", "--sound", "--mute"}, A::error, true, 0, true, 0,
         "'--mute' and '--sound' cannot be used together"},
        {{"--root", "--window-id", "5", "--help"}, A::help, true, 5, false, 0, ""},
        {{"--root=1"}, A::error, false, 0, false, 0, "unknown option '--root=1'"},
        {{"-sound"}, A::error, false, 0, false, 0, "unknown option '-sound'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        // The label holds the whole list, since many rows share their first option and differ only
        // in the value. Each argument is followed by a space, so an empty argument shows as a
        // doubled space, and an empty list needs no special case.
        std::string label;
        for (const char* a : c.args)
            label += std::string(a) + " ";
        EXPECT_EQ(line.action, c.action) << label;
        EXPECT_EQ(line.root, c.root) << label;
        EXPECT_EQ(line.windowId, c.windowId) << label;
        EXPECT_EQ(line.sound, c.sound) << label;
        EXPECT_EQ(line.passes, c.passes) << label;
        EXPECT_EQ(line.error, c.error) << label;
    }
}

// --record goes with the desktop modes and not with a screen saver, which takes no keys
// that could stop it.
TEST(CommandLine, RecordOption)
{
    using A = CommandLine::Action;
    // The conflict is tried with --record first and with it last, as either order has to give the
    // same message. The one-dash spelling that "-root" and "-window-id" have does not exist for
    // this option.
    struct Case {
        std::vector<const char*> args;
        A action;
        // True in both conflict rows: the option was read and stays set, and only the action turns
        // into an error. In the rows with an unknown spelling it was never set.
        bool record;
        const char* error;
    } cases[] = {
        {{}, A::run, false, ""},
        {{"--record"}, A::run, true, ""},
        {{"--windowed", "--mute", "--record"}, A::run, true, ""},
        {{"--record", "--passes", "3"}, A::run, true, ""},
        {{"--record", "--root"}, A::error, true,
         "'--record' cannot be used with '--root' or '--window-id'"},
        {{"--window-id", "5", "--record"}, A::error, true,
         "'--record' cannot be used with '--root' or '--window-id'"},
        {{"-record"}, A::error, false, "unknown option '-record'"},
        {{"--rec"}, A::error, false, "unknown option '--rec'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        std::string label;
        for (const char* a : c.args)
            label += std::string(a) + " ";
        EXPECT_EQ(line.action, c.action) << label;
        EXPECT_EQ(line.record, c.record) << label;
        EXPECT_EQ(line.error, c.error) << label;
    }
}

// --volume takes a plain number of dB within the volume's range, in any mode.
TEST(CommandLine, VolumeOption)
{
    using A = CommandLine::Action;
    // The shared end of the refusal messages; each row puts the quoted value in front. The rows
    // wrap that value in std::string because two character pointers cannot be added.
    const char* const notAVolume = " is not a volume from -30 to 12 dB";
    struct Case {
        std::vector<const char*> args;
        A action;
        // Empty when no volume was given or the value was refused, which 0.0 could not express, 0
        // dB being a volume one can ask for. Both ends of the range, -30 and 12, are allowed.
        std::optional<double> volume;
        // A std::string rather than a pointer, because some rows join their text from two pieces:
        // a pointer into that temporary would dangle once the table is built.
        std::string error;
    } cases[] = {
        {{}, A::run, std::nullopt, ""},
        {{"--volume", "-12"}, A::run, -12.0, ""},
        {{"--volume", "+6"}, A::run, 6.0, ""},
        {{"--volume", "0"}, A::run, 0.0, ""},
        {{"--volume", "-30"}, A::run, -30.0, ""},
        {{"--volume", "12"}, A::run, 12.0, ""},
        {{"--volume", "-4.5"}, A::run, -4.5, ""},
        {{"--volume", "9"}, A::run, 9.0, ""},
        {{"--volume", "-19.9"}, A::run, -19.9, ""},
        {{"--volume", "3", "--volume", "-3"}, A::run, -3.0, ""},
        {{"--root", "--sound", "--volume", "-6"}, A::run, -6.0, ""},
        {{"--volume"}, A::error, std::nullopt, "option '--volume' needs a number of dB from -30 to 12"},
        {{"--volume", "-31"}, A::error, std::nullopt, std::string("'-31'") + notAVolume},
        {{"--volume", "12.5"}, A::error, std::nullopt, std::string("'12.5'") + notAVolume},
        {{"--volume", "loud"}, A::error, std::nullopt, std::string("'loud'") + notAVolume},
        {{"--volume", ""}, A::error, std::nullopt, std::string("''") + notAVolume},
        {{"--volume", "-"}, A::error, std::nullopt, std::string("'-'") + notAVolume},
        {{"--volume", "3dB"}, A::error, std::nullopt, std::string("'3dB'") + notAVolume},
        {{"--volume", " 3"}, A::error, std::nullopt, std::string("' 3'") + notAVolume},
        {{"--volume", "nan"}, A::error, std::nullopt, std::string("'nan'") + notAVolume},
        {{"--volume", "1e1"}, A::error, std::nullopt, std::string("'1e1'") + notAVolume},
        {{"--volume", "0x5"}, A::error, std::nullopt, std::string("'0x5'") + notAVolume},
        {{"--volume=3"}, A::error, std::nullopt, "unknown option '--volume=3'"},
        {{"-volume", "3"}, A::error, std::nullopt, "unknown option '-volume'"},
    };
    // The value after --volume is taken as it stands, so "-12" is a number here and not an option.
    // A sign of either kind is fine, but "1e1", "0x5", "nan" and " 3", which strtod would take,
    // are refused. In "-volume 3" the first error is the one reported; the stray 3 is not
    // mentioned.
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        std::string label;
        for (const char* a : c.args)
            label += std::string(a) + " ";
        EXPECT_EQ(line.action, c.action) << label;
        // An exact comparison, with no tolerance. -4.5 has an exact binary form but -19.9 has not,
        // so the parser has to arrive at the same double the compiler chose for the literal.
        EXPECT_EQ(line.volumeDb, c.volume) << label;
        EXPECT_EQ(line.error, c.error) << label;
    }
}

// --fps caps the frame rate for the run (0: the display's rate); --seed starts the swarm
// and the music from a seed; both in any mode.
TEST(CommandLine, FrameRateAndSeedOptions)
{
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        A action;
        // An optional, since 0 is a real request (the display's rate) and has to differ from no
        // --fps at all. The values run from 0 to 1000, whole numbers only.
        std::optional<int> fps;
        // 0 is a seed like any other, so absence needs its own state. The top is 4294967295, or
        // 2^32 - 1. Kept in 32 bits, 4294967296 would wrap to 0 and 99999999999 to 1215752191,
        // both of which look valid, so the range has to be checked before narrowing. Hexadecimal
        // is not accepted here, unlike for a window id.
        std::optional<unsigned> seed;
        std::string error;
    } cases[] = {
        {{}, A::run, std::nullopt, std::nullopt, ""},
        {{"--fps", "30"}, A::run, 30, std::nullopt, ""},
        {{"--fps", "0"}, A::run, 0, std::nullopt, ""},
        {{"--fps", "1000", "--root"}, A::run, 1000, std::nullopt, ""},
        {{"--seed", "0"}, A::run, std::nullopt, 0u, ""},
        {{"--seed", "4294967295", "--fps", "144"}, A::run, 144, 4294967295u, ""},
        {{"--fps"}, A::error, std::nullopt, std::nullopt, "option '--fps' needs a number of frames a second"},
        {{"--fps", "1001"}, A::error, std::nullopt, std::nullopt,
         "'1001' is not a number of frames a second from 0 (the display's rate) to 1000"},
        {{"--fps", "-1"}, A::error, std::nullopt, std::nullopt,
         "'-1' is not a number of frames a second from 0 (the display's rate) to 1000"},
        {{"--fps", ""}, A::error, std::nullopt, std::nullopt,
         "'' is not a number of frames a second from 0 (the display's rate) to 1000"},
        {{"--fps", "29.97"}, A::error, std::nullopt, std::nullopt,
         "'29.97' is not a number of frames a second from 0 (the display's rate) to 1000"},
        {{"--seed"}, A::error, std::nullopt, std::nullopt, "option '--seed' needs a whole number"},
        {{"--seed", "4294967296"}, A::error, std::nullopt, std::nullopt, "'4294967296' is not a seed from 0 to 4294967295"},
        {{"--seed", "99999999999"}, A::error, std::nullopt, std::nullopt, "'99999999999' is not a seed from 0 to 4294967295"},
        {{"--seed", ""}, A::error, std::nullopt, std::nullopt, "'' is not a seed from 0 to 4294967295"},
        {{"--seed", "0x10"}, A::error, std::nullopt, std::nullopt, "'0x10' is not a seed from 0 to 4294967295"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        std::string label;
        for (const char* a : c.args)
            label += std::string(a) + " ";
        EXPECT_EQ(line.action, c.action) << label;
        EXPECT_EQ(line.fps, c.fps) << label;
        // Comparing the optionals checks presence and value together: a seed of 0 does not equal
        // an absent one.
        EXPECT_EQ(line.seed, c.seed) << label;
        EXPECT_EQ(line.error, c.error) << label;
    }
}

// --render and the options that shape a video: their values, and the options that belong
// to the live picture alone or to a video alone.
TEST(CommandLine, RenderOptions)
{
    using A = CommandLine::Action;
    // Two kinds of error meet in this table. A value that is refused on its own leaves its field
    // unset, while a clash between options is reported with the fields still holding what was
    // read. That is why "--seconds 3" without --render is an error and yet expects 3.0.
    struct Case {
        std::vector<const char*> args;
        A action;
        // Empty means not given. An empty name after --render gets the same message as a missing
        // one, so it never counts as a file.
        std::string render, audio;
        std::optional<double> seconds;
        // 0 by 0 when no size was given; a real side is at least 16. Both sides are checked and
        // nothing is kept of a refused pair: "640x8" leaves 0 and 0, not 640 and 0. The rows go
        // past each limit on one side at a time, as with "16x15" and "8193x100".
        int width, height;
        // A video allows 1 to 240, narrower than the 0 to 1000 of the option itself. So 0 and 241
        // are read and stored first and only then refused for --render, and their error rows
        // expect the number rather than an empty optional.
        std::optional<int> fps;
        std::string error;
    } cases[] = {
        {{"--render", "a.mp4"}, A::run, "a.mp4", "", std::nullopt, 0, 0, std::nullopt, ""},
        {{"--render", "a.webm", "--seconds", "2.5", "--size", "1280x720", "--fps", "30"}, A::run, "a.webm", "",
         2.5, 1280, 720, 30, ""},
        {{"--render", "v.mkv", "--audio", "song.flac", "--seed", "7"}, A::run, "v.mkv", "song.flac", std::nullopt,
         0, 0, std::nullopt, ""},
        {{"--render", "a.mp4", "--size", "16x8192"}, A::run, "a.mp4", "", std::nullopt, 16, 8192, std::nullopt, ""},
        {{"--render", "a.mp4", "--fps", "240"}, A::run, "a.mp4", "", std::nullopt, 0, 0, 240, ""},
        {{"--render"}, A::error, "", "", std::nullopt, 0, 0, std::nullopt, "option '--render' needs a video file"},
        {{"--render", ""}, A::error, "", "", std::nullopt, 0, 0, std::nullopt,
         "option '--render' needs a video file"},
        {{"--render", "a.mp4", "--audio"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "option '--audio' needs a song file"},
        {{"--render", "a.mp4", "--size", "1280*720"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'1280*720' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--size", "8x8"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'8x8' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--size", "640x8"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'640x8' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--size", "16x15"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'16x15' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--size", "640x8193"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'640x8193' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--size", "640x"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'640x' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--size", "8193x100"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'8193x100' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--size", "640x360x2"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'640x360x2' is not a frame size WIDTHxHEIGHT, each 16 to 8192"},
        {{"--render", "a.mp4", "--seconds", "0"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'0' is not a length above 0 and at most 86400 seconds"},
        {{"--render", "a.mp4", "--seconds", "-3"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'-3' is not a length above 0 and at most 86400 seconds"},
        {{"--render", "a.mp4", "--seconds", "86400"}, A::run, "a.mp4", "", 86400.0, 0, 0, std::nullopt, ""},
        {{"--render", "a.mp4", "--seconds", "9.9"}, A::run, "a.mp4", "", 9.9, 0, 0, std::nullopt, ""},
        {{"--render", "a.mp4", "--seconds", "0.001"}, A::run, "a.mp4", "", 0.001, 0, 0, std::nullopt, ""},
        {{"--render", "a.mp4", "--seconds", "+5"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'+5' is not a length above 0 and at most 86400 seconds"},
        {{"--render", "a.mp4", "--seconds", "86400.5"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'86400.5' is not a length above 0 and at most 86400 seconds"},
        {{"--render", "a.mp4", "--seconds", "86401"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'86401' is not a length above 0 and at most 86400 seconds"},
        {{"--render", "a.mp4", "--fps", "0"}, A::error, "a.mp4", "", std::nullopt, 0, 0, 0,
         "a video's frame rate is from 1 to 240 frames a second"},
        {{"--render", "a.mp4", "--fps", "241"}, A::error, "a.mp4", "", std::nullopt, 0, 0, 241,
         "a video's frame rate is from 1 to 240 frames a second"},
        {{"--seconds", "3"}, A::error, "", "", 3.0, 0, 0, std::nullopt,
         "'--seconds' is for making a video, with '--render FILE'"},
        {{"--size", "640x360"}, A::error, "", "", std::nullopt, 640, 360, std::nullopt,
         "'--size' is for making a video, with '--render FILE'"},
        {{"--audio", "s.wav"}, A::error, "", "s.wav", std::nullopt, 0, 0, std::nullopt,
         "'--audio' is for making a video, with '--render FILE'"},
        {{"--render", "a.mp4", "--windowed"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'--windowed' is for the live picture; it cannot be used with '--render'"},
        {{"--root", "--render", "a.mp4"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'--root' is for the live picture; it cannot be used with '--render'"},
        {{"--render", "a.mp4", "--mute"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'--mute' is for the live picture; it cannot be used with '--render'"},
        {{"--record", "--render", "a.mp4"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'--record' is for the live picture; it cannot be used with '--render'"},
        {{"--render", "a.mp4", "--sound"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'--sound' is for the live picture; it cannot be used with '--render'"},
        {{"--render", "a.mp4", "--window-id", "5"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'--window-id' is for the live picture; it cannot be used with '--render'"},
        {{"--render", "a.mp4", "--listen"}, A::error, "a.mp4", "", std::nullopt, 0, 0, std::nullopt,
         "'--listen' is for the live picture; it cannot be used with '--render'"},
        {{"--render", "a.mp4", "--audio", "s.wav", "--volume", "-6"}, A::error, "a.mp4", "s.wav", std::nullopt, 0,
         0, std::nullopt, "'--volume' is our music's; it cannot be used with '--audio'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        std::string label;
        for (const char* a : c.args)
            label += std::string(a) + " ";
        EXPECT_EQ(line.action, c.action) << label;
        EXPECT_EQ(line.render, c.render) << label;
        EXPECT_EQ(line.audio, c.audio) << label;
        // Exact again: 9.9 and 0.001 have no exact binary form and must come out as the same
        // doubles as the literals in the table.
        EXPECT_EQ(line.seconds, c.seconds) << label;
        EXPECT_EQ(line.width, c.width) << label;
        EXPECT_EQ(line.height, c.height) << label;
        EXPECT_EQ(line.fps, c.fps) << label;
        // For the options of the live picture this text is the only sign of which one clashed, as
        // their own fields are not compared in this test.
        EXPECT_EQ(line.error, c.error) << label;
    }
}

// Which window screen-saver mode draws into: the given id wins over the daemon's; the
// daemon's value is read as the daemon writes it; without either, the root window (0).
TEST(CommandLine, ScreenSaverWindow)
{
    // The daemon's value is looked at only when the line gives no id: with "--window-id 0x10" even
    // "junk" does no harm. When it is needed, a bad value is an error rather than a silent fall
    // back to the root window.
    struct Case {
        std::vector<const char*> args;
        // Null stands for a variable that is not set; an empty string is treated the same way. A
        // "0" is refused, though 0 is also the result for the root window.
        const char* daemonWindow;
        bool ok;
        // Means something only in rows with ok true; in the failing rows the 0 is a filler that is
        // not compared.
        unsigned long id;
        const char* error;
    } cases[] = {
        {{"--root"}, nullptr, true, 0, ""},
        {{"--root"}, "", true, 0, ""},
        {{"--root"}, "0x40000C", true, 0x40000C, ""},
        {{"-root"}, "4194316", true, 4194316, ""},
        {{"--window-id", "0x10"}, "0x40000C", true, 0x10, ""},
        {{"--window-id", "0x10"}, "junk", true, 0x10, ""},
        {{"--root"}, "junk", false, 0, "XSCREENSAVER_WINDOW is not a window id: 'junk'"},
        {{"--root"}, "0", false, 0, "XSCREENSAVER_WINDOW is not a window id: '0'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        // ASSERT here, which leaves the test at once: choosing a window for a line that did not
        // parse would only add misleading failures.
        ASSERT_EQ(line.action, CommandLine::Action::run);
        // A number that no row expects. Several rows expect 0, so starting from 0 would hide a
        // call that succeeds without writing the id.
        unsigned long id = 12345;
        // New and empty for each row, so the successful rows also prove that no message was
        // written.
        std::string error;
        // A std::string must not be built from a null pointer, hence the text for an unset value.
        // Taking the first argument needs no check, as each row of this table has one.
        const std::string label = std::string(c.args[0]) + " / " + (c.daemonWindow ? c.daemonWindow : "(unset)");
        EXPECT_EQ(screenSaverWindow(line, c.daemonWindow, id, error), c.ok) << label;
        // On failure the test leaves open what the id holds, so callers should go by the return
        // value and not read the id.
        if (c.ok) {
            EXPECT_EQ(id, c.id) << label;
        }
        EXPECT_EQ(error, c.error) << label;
    }
}

}  // namespace
