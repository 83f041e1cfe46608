/*
 * Checks which key presses, or close request, mediaMessages gives for a media command in a given
 * state of sound and listening. The messages are folded into a short string, so one comparison
 * covers their number, kind and order.
 */
#include "app/MediaKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The messages as a string of key letters, 'x' for the close request.
std::string keys(const std::vector<Message>& messages)
{
    std::string out;
    // A message that is neither a close nor a key down becomes '?', which no row expects.
    for (const Message& m : messages)
        out += m.message == msg::close ? 'x' : m.message == msg::keyDown ? static_cast<char>(m.wParam) : '?';
    return out;
}

TEST(MediaKeysTest, EachCommandActsAsTheKeysThatDoTheSame)
{
    struct Case {
        MediaCommand command;
        bool soundOn, listening;
        const char* keys;
    };
    // While listening, play first sends L and then S only if the sound is off, hence "LS"; pause
    // and stop send nothing.
    const Case cases[] = {
        {MediaCommand::play, true, false, ""},
        {MediaCommand::play, false, false, "S"},
        {MediaCommand::play, true, true, "L"},
        {MediaCommand::play, false, true, "LS"},
        {MediaCommand::pause, true, false, "S"},
        {MediaCommand::pause, false, false, ""},
        {MediaCommand::pause, true, true, ""},
        {MediaCommand::stop, true, false, "S"},
        {MediaCommand::stop, false, true, ""},
        {MediaCommand::playPause, true, false, "S"},
        {MediaCommand::playPause, false, false, "S"},
        {MediaCommand::playPause, true, true, "L"},
        {MediaCommand::playPause, false, true, "LS"},
        {MediaCommand::quit, true, false, "x"},
        {MediaCommand::quit, false, true, "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(mediaMessages(c.command, c.soundOn, c.listening)), c.keys)
            << static_cast<int>(c.command) << " sound " << c.soundOn << " listening " << c.listening;
}

}  // namespace
