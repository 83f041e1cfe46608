// What a render's progress leaves on stderr: on a terminal the rewritten line ends with
// one newline of its own, and a render too short for any line leaves nothing at all.
#include "render/RenderProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Everything the progress wrote, from construction through end().
std::string written(bool terminal, bool waitForALine, int ends)
{
    std::FILE* out = std::tmpfile();
    EXPECT_NE(out, nullptr);
    if (!out)
        return {};
    {
        RenderProgress progress(10.0, terminal, out);
        if (waitForALine) {
            // Past the terminal's spacing of lines.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            progress.update(4.0);
        }
        for (int i = 0; i < ends; ++i)
            progress.end();
    }
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(out);
    return text;
}

TEST(RenderProgress, LeavesTheTerminalOnAFreshLineAndNothingElseBehind)
{
    const struct {
        bool terminal, waitForALine;
        int ends;
        const char* expectedStart;  // what the output begins with
        const char* expectedEnd;    // and ends with; both empty: nothing written
    } cases[] = {
        {true, false, 1, "", ""},
        {false, false, 1, "", ""},
        {true, true, 1, "\rprismoth: 4.0 s of 10.0 s, ", "x real time\033[K\n"},
        {true, true, 2, "\rprismoth: 4.0 s of 10.0 s, ", "x real time\033[K\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.terminal ? "terminal" : "log") << (c.waitForALine ? ", a line" : ", no line")
                                          << ", ended " << c.ends << " times");
        const std::string text = written(c.terminal, c.waitForALine, c.ends);
        const std::string start = c.expectedStart, end = c.expectedEnd;
        if (start.empty() && end.empty()) {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_EQ(text.compare(0, start.size(), start), 0) << text;
        ASSERT_GE(text.size(), end.size()) << text;
        EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
        EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line: " << text;
    }
}

}  // namespace
