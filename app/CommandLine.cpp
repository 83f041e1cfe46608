/*
 * Turns the argument vector into a CommandLine record in one pass, then checks that the options
 * given can go together. The small parsers accept a strict grammar and write their result only on
 * success, so a refused value leaves the record's field as it was. The first bad argument ends
 * parsing with Action::error and a message, while help and version end it at once with their own
 * action. Conflicts are looked for only after the last argument, so the order of options does not
 * matter to them. screenSaverWindow works on the finished record and settles which window to draw
 * into.
 */
#include "app/CommandLine.h"

#include <cstdlib>
#include <cstring>

#include "sound/MusicGenerator.h"

namespace {

bool is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

// "--name" or the single-dash "-name" that screen-saver daemons have long used.
bool isEither(const char* arg, const char* name)
{
    // The name is passed with both dashes, and name + 2 steps over them: for "-root", arg + 1 and
    // name + 2 are both "root". The test of arg[0] comes first, so arg + 1 is never read past an
    // empty string.
    return is(arg, name) || (arg[0] == '-' && is(arg + 1, name + 2));
}

// A plain decimal whole number from 0 to most.
bool parseCount(const char* text, unsigned long most, unsigned long& value)
{
    // Ten characters are enough for 4294967295, the largest limit used here, and keep v at or
    // below 9999999999 while it is built up, which a 64-bit unsigned long holds with ease. Leading
    // zeros count towards the ten.
    if (!text || !*text || std::strlen(text) > 10)
        return false;
    unsigned long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + static_cast<unsigned long>(*p - '0');
    }
    // Out of range is a refusal, not a clamp, and value stays untouched.
    if (v > most)
        return false;
    value = v;
    return true;
}

bool parsePasses(const char* text, int& passes)
{
    unsigned long value = 0;
    // The null test has to come before strlen. Two characters fit "10" and "07", while "010" is
    // refused for its length; the last test drops 0, which in the record means that no number was
    // given.
    if (!text || std::strlen(text) > 2 || !parseCount(text, 10, value) || value < 1)
        return false;
    passes = static_cast<int>(value);
    return true;
}

// A plain decimal number ("12", "2.5", with a sign where withSign allows: "-12", "+4.5"),
// read into value; no exponent, no hex, no spaces.
bool parseDecimal(const char* text, bool withSign, double& value)
{
    if (!text)
        return false;
    // The bracket is 1 when a permitted sign is there and 0 otherwise, so p starts at the first
    // digit. Where no sign is allowed, a '-' stays in place and fails the end-of-text test below.
    const char* p = text + (withSign && (*text == '+' || *text == '-'));
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        ++digits;
    // Digits on either side of the point will do: "5." and ".5" pass, a lone "." has no digits and
    // fails.
    if (*p == '.')
        for (++p; *p >= '0' && *p <= '9'; ++p)
            ++digits;
    if (*p || digits == 0)
        return false;
    // strtod by itself would also take exponents, hex, "inf", "nan" and leading spaces; the scan
    // above has already refused them. It starts from text, not p, so that the sign counts.
    value = std::strtod(text, nullptr);
    return true;
}

// dB within the volume's range ("-12", "+4.5", "0").
bool parseVolume(const char* text, double& db)
{
    double value = 0.0;
    // Both limits are included. The parse comes first in the chain, so value is compared only once
    // it has been read.
    if (!parseDecimal(text, true, value) || value < MusicGenerator::minVolumeDb ||
        value > MusicGenerator::maxVolumeDb)
        return false;
    db = value;
    return true;
}

// Seconds ("12", "2.5"), above 0 and at most a day.
bool parseSeconds(const char* text, double& seconds)
{
    double value = 0.0;
    // No sign is accepted, so the test against 0 is there for "0" and "0.0". A length of exactly
    // 86400 passes.
    if (!parseDecimal(text, false, value) || !(value > 0.0) || value > 86400.0)
        return false;
    seconds = value;
    return true;
}

// The reason an option that only shapes a video was given without --render, or empty.
std::string videoOnly(const CommandLine& line)
{
    // Only the first option found is named, in this order and not in that of the command line. A
    // width other than 0 proves that --size was given, since parseFrameSize accepts nothing below
    // 16.
    const char* option = line.seconds ? "--seconds"
                         : line.width ? "--size"
                         : !line.audio.empty() ? "--audio"
                                               : nullptr;
    return option ? std::string("'") + option + "' is for making a video, with '--render FILE'" : "";
}

// The reason two options cannot go together, or empty.
std::string conflict(const CommandLine& line)
{
    // An empty file name can stand for "no --render" because the parser refuses an empty one.
    if (line.render.empty()) {
        std::string why = videoOnly(line);
        if (!why.empty())
            return why;
    } else {
        // As above, the first match is the one reported: with both --mute and --root given, the
        // message names --mute.
        const char* shown = line.windowed ? "--windowed"
                            : line.mute   ? "--mute"
                            : line.sound  ? "--sound"
                            : line.listen ? "--listen"
                            : line.record ? "--record"
                            : line.root   ? "--root"
                            : line.windowId ? "--window-id"
                                            : nullptr;
        if (shown)
            return std::string("'") + shown + "' is for the live picture; it cannot be used with '--render'";
        // 0, the display's rate, means nothing to a file.
        if (line.fps && (*line.fps < 1 || *line.fps > 240))
            return "a video's frame rate is from 1 to 240 frames a second";
        // Needed only on this side of the branch; without --render, --audio has already been
        // refused.
        if (line.volumeDb && !line.audio.empty())
            return "'--volume' is our music's; it cannot be used with '--audio'";
    }
    // These remaining checks run with or without --render, though a video has by now been refused
    // every option they look at.
    if (line.root && line.windowId)
        return "'--root' and '--window-id' cannot be used together";
    if (line.windowed && line.screenSaver())
        return "'--windowed' cannot be used with '--root' or '--window-id'";
    // A screen saver takes no keys, so nothing could stop the recording.
    if (line.record && line.screenSaver())
        return "'--record' cannot be used with '--root' or '--window-id'";
    if (line.mute && line.sound)
        return "'--mute' and '--sound' cannot be used together";
    // An empty string is the sign that nothing conflicts.
    return {};
}

}  // namespace

bool parseFrameSize(const char* text, int& width, int& height)
{
    if (!text)
        return false;
    // The split is at the first lower-case x: "1280x720" gives "1280" and "720". In "1280x720x2"
    // the second part is "720x2", which parseCount refuses, as it does an empty side.
    const char* x = std::strchr(text, 'x');
    if (!x)
        return false;
    // parseCount reads up to a terminating zero, so the part before the x needs a string of its
    // own.
    const std::string across(text, x);
    unsigned long w = 0, h = 0;
    // Both sides are checked before either output is written, so a bad height cannot leave a new
    // width behind.
    if (!parseCount(across.c_str(), 8192, w) || !parseCount(x + 1, 8192, h) || w < 16 || h < 16)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool parseWindowId(const char* text, unsigned long& id)
{
    if (!text)
        return false;
    int base = 10;
    const char* p = text;
    // Only 0x or 0X changes the base; a plain leading zero does not mean octal, so "010" is 10.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Refuses empty text, and "0x" with nothing after it.
    if (!*p)
        return false;
    unsigned long long value = 0;
    for (; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            return false;
        // "0x1a" goes 1, then 1 * 16 + 10 = 26. Testing the limit after every digit keeps value
        // within 32 bits before the next multiplication, so a text of any length cannot overflow
        // it.
        value = value * base + digit;
        if (value > 0xFFFFFFFFull)
            return false;
    }
    // 0 is kept free because the record uses it for "no window given".
    if (value == 0)
        return false;
    id = static_cast<unsigned long>(value);
    return true;
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    // Marks the record as failed and returns a copy of it, so a caller can write "return
    // fail(...)". Options read before the error are still set in that copy.
    auto fail = [&line](std::string why) {
        line.action = CommandLine::Action::error;
        line.error = std::move(why);
        return line;
    };
    // Starts at 1 to pass over the program's name. An option with a value advances i itself. When
    // an option is repeated, the last value wins.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Returns without looking further: "--help --bogus" shows the help, while "--bogus --help"
        // is an error, as the bad argument is met first.
        if (is(arg, "--help") || is(arg, "-h")) {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (is(arg, "--version")) {
            line.action = CommandLine::Action::version;
            return line;
        }
        if (is(arg, "--windowed")) {
            line.windowed = true;
        } else if (is(arg, "--mute")) {
            line.mute = true;
        } else if (is(arg, "--record")) {
            line.record = true;
        } else if (is(arg, "--sound")) {
            line.sound = true;
        } else if (isEither(arg, "--listen")) {
            line.listen = true;
        } else if (isEither(arg, "--root")) {
            line.root = true;
        } else if (isEither(arg, "--window-id")) {
            // Tested before ++i, so argv is not read beyond its last argument. The same pattern
            // guards the other options that take a value. After the increment argv[i] is the
            // value, which is what the second message quotes.
            if (i + 1 >= argc)
                return fail(std::string("option '") + arg + "' needs a window id");
            if (!parseWindowId(argv[++i], line.windowId))
                return fail(std::string("'") + argv[i] +
                            "' is not a window id (decimal, or hexadecimal after 0x)");
        } else if (is(arg, "--passes")) {
            if (i + 1 >= argc)
                return fail("option '--passes' needs a number from 1 to 10");
            // Whatever comes next is taken as the value, so "--passes --mute" complains that
            // '--mute' is not a number of passes.
            if (!parsePasses(argv[++i], line.passes))
                return fail(std::string("'") + argv[i] + "' is not a number of passes from 1 to 10");
        } else if (is(arg, "--volume")) {
            if (i + 1 >= argc)
                return fail("option '--volume' needs a number of dB from -30 to 12");
            double db = 0.0;
            if (!parseVolume(argv[++i], db))
                return fail(std::string("'") + argv[i] + "' is not a volume from -30 to 12 dB");
            line.volumeDb = db;
        } else if (is(arg, "--fps")) {
            if (i + 1 >= argc)
                return fail("option '--fps' needs a number of frames a second");
            unsigned long fps = 0;
            // The wide range of the live picture is used here; the narrower one of a video waits
            // for conflict, since --render may come later on the line.
            if (!parseCount(argv[++i], 1000, fps))
                return fail(std::string("'") + argv[i] +
                            "' is not a number of frames a second from 0 (the display's rate) to 1000");
            line.fps = static_cast<int>(fps);
        } else if (is(arg, "--seed")) {
            if (i + 1 >= argc)
                return fail("option '--seed' needs a whole number");
            unsigned long seed = 0;
            // The limit is the largest 32-bit unsigned value, so the cast below loses nothing.
            if (!parseCount(argv[++i], 4294967295ul, seed))
                return fail(std::string("'") + argv[i] + "' is not a seed from 0 to 4294967295");
            line.seed = static_cast<unsigned>(seed);
        } else if (is(arg, "--render") || is(arg, "--audio")) {
            const bool render = is(arg, "--render");
            // An empty name is refused as well, because an empty string in the record means the
            // option was not given.
            if (i + 1 >= argc || !*argv[i + 1])
                return fail(std::string("option '") + arg + (render ? "' needs a video file" : "' needs a song file"));
            (render ? line.render : line.audio) = argv[++i];
        } else if (is(arg, "--seconds")) {
            double seconds = 0.0;
            if (i + 1 >= argc)
                return fail("option '--seconds' needs a number of seconds");
            if (!parseSeconds(argv[++i], seconds))
                return fail(std::string("'") + argv[i] + "' is not a length above 0 and at most 86400 seconds");
            line.seconds = seconds;
        } else if (is(arg, "--size")) {
            if (i + 1 >= argc)
                return fail("option '--size' needs a frame size WIDTHxHEIGHT");
            if (!parseFrameSize(argv[++i], line.width, line.height))
                return fail(std::string("'") + argv[i] + "' is not a frame size WIDTHxHEIGHT, each 16 to 8192");
        } else {
            return fail(arg[0] == '-' ? std::string("unknown option '") + arg + "'"
                                      : std::string("unexpected argument '") + arg + "'");
        }
    }
    // Runs on the complete record, so "--windowed --root" and "--root --windowed" get the same
    // answer.
    std::string why = conflict(line);
    if (!why.empty())
        return fail(std::move(why));
    return line;
}

bool screenSaverWindow(const CommandLine& line, const char* daemonWindow, unsigned long& id,
                       std::string& error)
{
    id = 0;
    // A window given on the command line wins, and the daemon's value is then not even looked at,
    // so a malformed one does no harm.
    if (line.windowId) {
        id = line.windowId;
        return true;
    }
    // Leaves id at 0, which stands for the root window.
    if (!daemonWindow || !*daemonWindow)
        return true;
    // The daemon's text follows the same rules as --window-id, so a value of 0 is an error here
    // and not a request for the root window.
    if (parseWindowId(daemonWindow, id))
        return true;
    error = std::string("XSCREENSAVER_WINDOW is not a window id: '") + daemonWindow + "'";
    return false;
}

// The text is one string literal that lives as long as the program, so the caller must not free
// it. Its ranges and defaults are written out by hand: when a limit in the parsers changes, the
// text here and the matching error message must change too.
const char* usageText()
{
    return "Usage: prismoth [--windowed] [--mute] [--listen] [--record] [--passes N]\n"
           "                [--volume DB] [--fps N] [--seed N]\n"
           "       prismoth --root | --window-id ID [--sound] [--listen] [--passes N]\n"
           "                [--volume DB] [--fps N] [--seed N]\n"
           "       prismoth --render FILE [--seconds S] [--size WxH] [--fps N] [--passes N]\n"
           "                [--seed N] [--volume DB | --audio SONG]\n"
           "A kaleidoscope that makes its own music.\n"
           "\n"
           "  --windowed        start in a window instead of full screen\n"
           "  --mute            start with the sound off (the pictures keep their pace)\n"
           "  --listen          move with whatever the desktop plays instead of our music\n"
           "  --record          start recording the music at once (R stops it)\n"
           "  --passes N        start with N drawing passes, 1 to 10\n"
           "  --volume DB       our music DB decibels louder or quieter, -30 to 12\n"
           "                    (0, the default, is the music as mixed)\n"
           "  --fps N           at most N frames a second; 0, the default, draws at every\n"
           "                    refresh of the display (30 as a screen saver); with\n"
           "                    --render the video's frame rate, 1 to 240, 60 by default\n"
           "  --seed N          start the swarm and the music from seed N, 0 to 4294967295,\n"
           "                    so a run can be made again, as a video too\n"
           "  --root            screen saver: draw into the window in XSCREENSAVER_WINDOW,\n"
           "                    or into the root window\n"
           "  --window-id ID    screen saver: draw into the X window ID (decimal or 0x hex)\n"
           "  --sound           screen saver: play the music (it is silent otherwise)\n"
           "  --render FILE     make a video of FILE offline and exit, with no window and no\n"
           "                    sound device: .mp4 (H.264 + AAC), .webm (VP9 + Opus) or\n"
           "                    .mkv (H.264 + FLAC); an existing file is never replaced\n"
           "  --seconds S       the video's length, 60 by default\n"
           "  --size WxH        its frame size, 1920x1080 by default (even sides)\n"
           "  --audio SONG      follow SONG (WAV, FLAC, Ogg, MP3...) instead of our music;\n"
           "                    the video carries the song and lasts as long (at most S)\n"
           "  --help            show this help and exit\n"
           "  --version         show the version and exit\n"
           "Installed, bash completes these options (through bash-completion).\n"
           "\n"
           "Keys: H shows them on the picture, Escape quit, F1 full screen or window, P save a snapshot (PNG in the\n"
           "working directory), R start or stop recording the music (FLAC in the working\n"
           "directory), T statistics, M mirrors, 0-9 one to ten passes,\n"
           "Left/Right feedback scale, Up spin, Down respawn, G reflection glide,\n"
           "S sound off or on, + and - our music's volume in 3 dB steps,\n"
           "L listen to the desktop's sound or play our music.\n"
           "Mouse: across sets the number of reflections, down kicks the rotation.\n"
           "As a screen saver it takes no keys and no pointer; SIGTERM or the end of its\n"
           "window ends it.\n"
           "What the keys change is kept in $XDG_CONFIG_HOME/prismoth/settings.conf\n"
           "(~/.config/prismoth/settings.conf); options are for their run only.\n"
           "\n"
           "While a video is made, one line on stderr shows its progress; SIGINT or SIGTERM\n"
           "ends it early as a complete file. Example:\n"
           "  prismoth --render kaleidoscope.mp4 --seconds 30 --size 1280x720 --fps 30 --seed 7\n"
           "\n"
           "Exit status: 0 normally, 1 when the screen saver's window cannot be used or a\n"
           "video cannot be made, 2 for a wrong command line, 255 when no display can be opened.\n";
}
