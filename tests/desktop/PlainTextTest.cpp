/*
 * Checks plainText, which strips escape sequences and controls from untrusted text and cuts it to
 * a number of characters, and charCount, which counts them. The table runs from ordinary text
 * through escapes and broken UTF-8 to the cut.
 */
#include "desktop/PlainText.h"

#include <gtest/gtest.h>

namespace {

TEST(PlainTextTest, KeepsThePrintableAndDropsWhatATerminalOrTheScreenWouldActOn)
{
    struct Case {
        const char* what;
        std::string text;
        std::size_t maxChars;
        std::string plain;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\x9b" "31m"
    // in one piece would be read as a single overlong escape. When text is cut, the mark counts
    // towards the bound, so ten letters at a bound of 5 give four letters and the ellipsis.
    const Case cases[] = {
        {"plain text as it is", "Song \u00e9t\u00e9 \u2014 \u6771\u4eac", 50, "Song \u00e9t\u00e9 \u2014 \u6771\u4eac"},
        {"a colour and a reset", "\x1b[1;31mRed\x1b[0m", 50, "Red"},
        {"a cursor move with intermediates", "a\x1b[?25lb\x1b[2 qc", 50, "abc"},
        {"a window title set by OSC, ended by BEL", "x\x1b]0;owned\x07y", 50, "xy"},
        {"an OSC ended by ESC backslash", "x\x1b]8;;http://e\x1b\\link\x1b]8;;\x1b\\y", 50, "xlinky"},
        {"a two-character escape", "a\x1b" "cb\x1b" "7c", 50, "abc"},
        {"an escape at the very end", "end\x1b", 50, "end"},
        {"a sequence broken off by a control", "a\x1b[12\x07z", 50, "az"},
        {"C1 controls, CSI among them", "a\xc2\x9b" "31mb\xc2\x85" "c\xc2\x9d" "0;t\xc2\x9c" "d", 50, "abcd"},
        {"C0 controls and DEL", std::string("a\x01\x08\x7f") + '\0' + "b", 50, "ab"},
        {"line breaks and tabs become spaces", "one\ntwo\tthree\r", 50, "one two three "},
        {"bytes that are not UTF-8", "a\xff\xc3(b\xe2\x82z\xf0\x9f\x98\x80", 50, "a(bz\U0001F600"},
        {"cut to the bound with the mark", "abcdefghij", 5, "abcd\u2026"},
        {"just the bound kept whole", "abcde", 5, "abcde"},
        {"cut counts characters, not bytes", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", 4, "\u00e9\u00e9\u00e9\u2026"},
        {"dropped characters do not count", "\x1b[31mab\x1b[0m", 2, "ab"},
        {"nothing wanted", "abc", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainText(c.text, c.maxChars), c.plain) << c.what;
}

TEST(PlainTextTest, CountsCharacters)
{
    EXPECT_EQ(charCount(""), 0u);
    EXPECT_EQ(charCount("abc"), 3u);
    // These three characters take 2, 3 and 4 bytes, nine in all.
    EXPECT_EQ(charCount("\u00e9\u2014\U0001F600"), 3u);
}

}  // namespace
