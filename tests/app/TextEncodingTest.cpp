/*
 * Checks the change from UTF-8 to the single bytes of Windows-1252, with a question mark for what
 * has no place there.
 */
#include "app/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncodingTest, GivesTheOverlayFontsBytes)
{
    struct Case {
        const char* utf8;
        const char* expected;
    };
    // A well-formed character outside the page gives one mark however many bytes it has, but the
    // three bytes of a surrogate give three. The "5" is a separate literal because a hex escape
    // would take it in as another digit.
    const Case cases[] = {
        {"Test Title", "Test Title"},
        {"Caf\xC3\xA9 \xC3\xBC", "Caf\xE9 \xFC"},                       // Latin-1 letters
        {"A \xE2\x80\x94 B \xE2\x80\x9Cq\xE2\x80\x9D", "A \x97 B \x93q\x94"},  // dash, quotes
        {"\xE2\x82\xAC" "5", "\x80" "5"},                                 // the euro sign
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "??"},                              // outside the page
        {"\xF0\x9F\x8E\xB5 x", "? x"},                                   // four bytes
        {"bad \xC3", "bad ?"},                                           // cut short
        {"bad \xC3 x", "bad ? x"},
        {"\xC0\xAF", "??"},                                              // overlong
        {"\xED\xA0\x80", "???"},                                         // a surrogate
        {"\x80 x", "? x"},                                               // a lone continuation
    };
    for (const Case& c : cases)
        EXPECT_EQ(toWindows1252(c.utf8), c.expected) << c.utf8;
}

}  // namespace
