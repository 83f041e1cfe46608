/*
 * Checks how SettingsFile parses "key = value" text, reports bad lines and rewrites single values,
 * and how two Settings are compared and described in short notes. The reading test goes from text
 * to values and problems; the writing test sets keys, compares the resulting text and parses it
 * again. Both also guard the user's own text: reading leaves it as it was, and setting a key
 * leaves the other lines alone.
 */
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Starts from the default settings, so a table row states only what differs from them. The lambdas
// passed in capture nothing, which is what lets them convert to a plain function pointer.
Settings with(void (*change)(Settings&))
{
    Settings s;
    change(s);
    return s;
}

TEST(SettingsFileTest, ReadsValuesAndTellsEveryKindOfBadLine)
{
    const struct {
        const char* name;
        const char* text;
        Settings expected;
        std::vector<int> badLines;
        const char* firstMessage;
    } cases[] = {
        {"empty file", "", Settings{}, {}, ""},
        {"comments and blank lines only", "# mine\n\n   # indented\n\t\n", Settings{}, {}, ""},
        {"every key",
         "passes = 5\nmirrors = off\nglide = off\nsound = off\nlisten = on\nvolume = -6\n",
         Settings{5, false, false, false, true, -6.0}, {}, ""},
        {"no spaces, tabs, CRLF, no final newline", "passes=10\r\n\tmirrors\t=\toff\r\nvolume = +12",
         with([](Settings& s) { s.passes = 10; s.mirrors = false; s.volumeDb = 12.0; }), {}, ""},
        {"volume in any unit of dB within the range", "volume = -4.5 dB\n",
         with([](Settings& s) { s.volumeDb = -4.5; }), {}, ""},
        {"the last good line of a key decides", "passes = 3\npasses = eleven\npasses = 7\n",
         with([](Settings& s) { s.passes = 7; }), {2}, "passes must be a whole number from 1 to 10, not \"eleven\""},
        {"unknown keys are kept quietly", "colour = mauve\npasses = 2\n",
         with([](Settings& s) { s.passes = 2; }), {}, ""},
        {"a word for a number", "passes = eleven\n", Settings{}, {1},
         "passes must be a whole number from 1 to 10, not \"eleven\""},
        {"passes out of range", "passes = 0\npasses = 11\npasses = -3\npasses = 5.0\n", Settings{},
         {1, 2, 3, 4}, "passes must be a whole number from 1 to 10, not \"0\""},
        {"a word for dB", "volume = loud\n", Settings{}, {1},
         "volume must be a number of dB from -30 to 12, not \"loud\""},
        {"volume out of range or not finite",
         "volume = -30.5\nvolume = 12.01\nvolume = inf\nvolume = nan\nvolume = 1e1\nvolume = +-3\n",
         Settings{}, {1, 2, 3, 4, 5, 6}, "volume must be a number of dB from -30 to 12, not \"-30.5\""},
        {"on/off spelt otherwise", "mirrors = no\nglide = true\nsound = ON\nlisten = 1\n", Settings{},
         {1, 2, 3, 4}, "mirrors must be on or off, not \"no\""},
        {"an empty value", "sound =\n", Settings{}, {1}, "sound must be on or off, not \"\""},
        {"a comment after the value", "sound = off # quiet\n", Settings{}, {1},
         "sound must be on or off, not \"off # quiet\""},
        {"a frame rate cap, 0 for the display's rate", "fps = 30\n", with([](Settings& s) { s.fps = 30; }), {}, ""},
        {"frame rates that are none", "fps = 0\nfps = -1\nfps = 1001\nfps = 29.97\nfps = fast\n", Settings{},
         {2, 3, 4, 5},
         "fps must be a whole number of frames a second from 0 (the display's rate) to 1000, not \"-1\""},
        {"garbage", "passes = 4\nhello world\n= on\n", with([](Settings& s) { s.passes = 4; }), {2, 3},
         "expected \"key = value\" or a # comment"},
    };
    for (const auto& c : cases) {
        // Adds the row's name to any failure in this pass of the loop.
        SCOPED_TRACE(c.name);
        const SettingsFile file(c.text);
        EXPECT_EQ(file.values(), c.expected);
        // Gathering the line numbers first lets one comparison check their count and order.
        std::vector<int> lines;
        for (const auto& problem : file.problems())
            lines.push_back(problem.line);
        EXPECT_EQ(lines, c.badLines);
        // The comparison above does not stop the test when it fails, so this guard keeps the index
        // below from reaching into an empty list.
        if (!file.problems().empty()) {
            EXPECT_EQ(file.problems()[0].message, c.firstMessage);
        }
        // Reading alone changes nothing.
        EXPECT_EQ(file.text(), c.text);
    }
}

TEST(SettingsFileTest, SettingAKeyChangesItsLineAndKeepsEverythingElse)
{
    // The values stand in the order passes, mirrors, glide, sound, listen, volume. Sound is on
    // here, yet the row that sets only volume must keep its "sound = off" line.
    const Settings chosen{5, false, true, true, false, -9.0};
    // A changed line is written afresh, so "passes=2" becomes "passes = 5" and trailing blanks go.
    // Of several good lines the last is changed, as that one decides on reading. After a bad line
    // the new one is inserted directly below it, before "# end", not at the end of the file.
    const struct {
        const char* name;
        const char* text;
        std::vector<SettingKey> keys;
        const char* expected;
    } cases[] = {
        {"empty file", "", {SettingKey::passes, SettingKey::mirrors}, "passes = 5\nmirrors = off\n"},
        {"comments, unknown keys and order kept",
         "# top\nmirrors = on   \ncolour = mauve\n\n# passes below\npasses=2\nsound = on\n",
         {SettingKey::passes, SettingKey::mirrors},
         "# top\nmirrors = off\ncolour = mauve\n\n# passes below\npasses = 5\nsound = on\n"},
        {"a missing key is added at the end, after a last line without newline",
         "# mine\nsound = off", {SettingKey::volume}, "# mine\nsound = off\nvolume = -9\n"},
        {"a bad line of another key stays as written",
         "passes = eleven\nvolume = loud\nmirrors = on\n", {SettingKey::mirrors},
         "passes = eleven\nvolume = loud\nmirrors = off\n"},
        {"a bad line of the same key stays, the value follows it",
         "passes = eleven\n# end\n", {SettingKey::passes}, "passes = eleven\npasses = 5\n# end\n"},
        {"the deciding line of several is the one changed", "passes = 2\npasses = 3\n",
         {SettingKey::passes}, "passes = 2\npasses = 5\n"},
        {"a CRLF line keeps its CR", "mirrors = on\r\n", {SettingKey::mirrors}, "mirrors = off\r\n"},
        {"garbage stays", "hello\nmirrors = on\n", {SettingKey::mirrors}, "hello\nmirrors = off\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file(c.text);
        // Each call works on the text left by the one before, so in an empty file the lines appear
        // in the order of the calls.
        for (SettingKey key : c.keys)
            file.set(key, chosen);
        EXPECT_EQ(file.text(), c.expected);
        // What was written reads back as set.
        const SettingsFile again(file.text());
        // Only the keys that were set are compared, since the others hold whatever the row's text
        // or the defaults say.
        for (SettingKey key : c.keys)
            EXPECT_EQ(settingValue(key, again.values()), settingValue(key, chosen)) << settingName(key);
    }
}

TEST(SettingsFileTest, ChangesAndTheirNotes)
{
    Settings before;
    Settings after = before;
    after.passes = 5;
    after.listen = true;
    after.volumeDb = -3.0;
    // The vectors are compared element by element, so the order of the keys counts too.
    EXPECT_EQ(changedSettings(before, after),
              (std::vector<SettingKey>{SettingKey::passes, SettingKey::listen, SettingKey::volume}));
    EXPECT_TRUE(changedSettings(after, after).empty());

    // One pass must be named in the singular, and a volume of -0.0 must read "0 dB" without a
    // minus sign.
    const struct {
        SettingKey key;
        void (*change)(Settings&);
        const char* note;
    } notes[] = {
        {SettingKey::passes, [](Settings& s) { s.passes = 1; }, "1 pass"},
        {SettingKey::passes, [](Settings& s) { s.passes = 10; }, "10 passes"},
        {SettingKey::mirrors, [](Settings& s) { s.mirrors = false; }, "mirrors off"},
        {SettingKey::glide, [](Settings& s) { s.glide = true; }, "glide on"},
        {SettingKey::sound, [](Settings& s) { s.sound = false; }, "sound off"},
        {SettingKey::listen, [](Settings& s) { s.listen = true; }, "listening to the desktop"},
        {SettingKey::listen, [](Settings& s) { s.listen = false; }, "playing our music"},
        {SettingKey::volume, [](Settings& s) { s.volumeDb = -6.0; }, "volume -6 dB"},
        {SettingKey::volume, [](Settings& s) { s.volumeDb = -0.0; }, "volume 0 dB"},
    };
    // The note is made from whole settings, with the key choosing which value it describes.
    for (const auto& n : notes)
        EXPECT_EQ(settingNote(n.key, with(n.change)), n.note);
}

}  // namespace
