#include "common/StderrLines.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A pipe of the smallest size that nobody reads until the test says so.
class StalledPipe {
public:
    StalledPipe()
    {
        EXPECT_EQ(pipe2(fds_, O_CLOEXEC), 0);
        fcntl(fds_[1], F_SETPIPE_SZ, 4096);
    }
    ~StalledPipe()
    {
        close(fds_[0]);
        if (fds_[1] >= 0)
            close(fds_[1]);
    }
    int writer() const { return fds_[1]; }
    void closeWriter()
    {
        close(fds_[1]);
        fds_[1] = -1;
    }
    // Everything written until the write end is closed.
    std::string readAll()
    {
        std::string text;
        char chunk[4096];
        ssize_t n;
        while ((n = read(fds_[0], chunk, sizeof chunk)) > 0)
            text.append(chunk, static_cast<std::size_t>(n));
        return text;
    }
    // What is there now, without waiting.
    std::string readWaiting()
    {
        std::string text;
        char chunk[4096];
        pollfd p{fds_[0], POLLIN, 0};
        while (poll(&p, 1, 0) > 0) {
            const ssize_t n = read(fds_[0], chunk, sizeof chunk);
            if (n <= 0)
                break;
            text.append(chunk, static_cast<std::size_t>(n));
        }
        return text;
    }

private:
    int fds_[2] = {-1, -1};
};

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(LineOutletTest, AReaderThatDoesNotReadCostsLinesNotTimeAndTheLossIsCounted)
{
    StalledPipe pipe;
    constexpr int said = 5000;
    std::string seen;
    {
        LineOutlet outlet(pipe.writer(), 2048);
        // Far more than the pipe and the buffer hold: if a line waited for the reader,
        // this would never be ready.
        auto saying = std::async(std::launch::async, [&] {
            for (int i = 0; i < said; ++i)
                outlet.say("line " + std::to_string(i) + std::string(60, '.'));
        });
        ASSERT_EQ(saying.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "saying a line waited for the reader";
        EXPECT_FALSE(outlet.drain(std::chrono::milliseconds(50))) << "nothing can be written while nobody reads";
        while (!outlet.drain(std::chrono::milliseconds(10)))
            seen += pipe.readWaiting();
    }
    pipe.closeWriter();
    seen += pipe.readAll();
    // Each line said is either written whole, in order, or counted as dropped.
    const std::string saidPrefix = "line ", saidTail(60, '.');
    const std::string droppedPrefix = "Prismoth: \u2026 ";
    // The number after `prefix` that runs up to `tail`, or -1 when line is not so.
    const auto number = [](const std::string& line, const std::string& prefix, const std::string& tail) {
        if (line.compare(0, prefix.size(), prefix) != 0 || line.size() < prefix.size() + tail.size() + 1 ||
            line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
            return -1LL;
        const std::string digits = line.substr(prefix.size(), line.size() - prefix.size() - tail.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            return -1LL;
        return std::stoll(digits);
    };
    long long next = 0, written = 0, lost = 0, pendingLoss = 0;
    for (const std::string& line : linesOf(seen)) {
        long long n = number(line, saidPrefix, saidTail);
        if (n >= 0) {
            EXPECT_EQ(n, next + pendingLoss) << "a line lost without a count, or out of order";
            next = n + 1;
            pendingLoss = 0;
            ++written;
        } else if ((n = number(line, droppedPrefix, " lines dropped")) >= 0 ||
                   (n = number(line, droppedPrefix, " line dropped")) >= 0) {
            EXPECT_EQ(pendingLoss, 0) << "two counts in a row";
            pendingLoss = n;
            lost += pendingLoss;
        } else {
            ADD_FAILURE() << "a line that was not said: " << line.substr(0, 80);
        }
    }
    EXPECT_GT(lost, 0) << "the stalled pipe lost nothing?";
    EXPECT_GT(written, 0);
    EXPECT_EQ(written + lost, said);
}

// Where the descriptor takes a line now, it goes at once, in order with what the process
// writes to it directly; and the outlet follows the descriptor to another file, as a
// test that captures stderr moves it.
TEST(LineOutletTest, ALineThatCanGoNowGoesAtOnceWhereverTheDescriptorPoints)
{
    // The outlet closes what it opened and nothing else: standard input stays as it was.
    struct stat inputBefore {};
    if (fstat(STDIN_FILENO, &inputBefore) != 0) {
        ASSERT_EQ(open("/dev/null", O_RDONLY), STDIN_FILENO);
        ASSERT_EQ(fstat(STDIN_FILENO, &inputBefore), 0);
    }
    StalledPipe pipe;
    const int fd = dup(pipe.writer());
    ASSERT_GE(fd, 0);
    char name[] = "/tmp/prismoth-lines-XXXXXX";
    const int file = mkstemp(name);
    ASSERT_GE(file, 0);
    {
        LineOutlet outlet(fd, 4096);
        outlet.say("to the pipe");
        ASSERT_EQ(dup2(file, fd), fd);
        outlet.say("one");
        ASSERT_EQ(write(fd, "two\n", 4), 4);
        outlet.say("three");
        std::string inFile(64, '\0');
        inFile.resize(static_cast<std::size_t>(pread(file, &inFile[0], inFile.size(), 0)));
        EXPECT_EQ(inFile, "one\ntwo\nthree\n") << "not written at once, or not in order";
        EXPECT_EQ(pipe.readWaiting(), "to the pipe\n");
    }
    close(fd);
    close(file);
    unlink(name);
    struct stat inputAfter {};
    ASSERT_EQ(fstat(STDIN_FILENO, &inputAfter), 0) << "standard input was closed";
    EXPECT_EQ(inputAfter.st_ino, inputBefore.st_ino) << "standard input was replaced";
}

// With the pipe full from the start and room for one line, the lines after it are
// counted, and the count is said, in words that fit it, once the reader reads.
TEST(LineOutletTest, SaysHowManyLinesWereDropped)
{
    struct Case {
        int said;
        std::string written;
    };
    const Case cases[] = {
        {1, "kept\n"},
        {2, "kept\nPrismoth: \u2026 1 line dropped\n"},
        {4, "kept\nPrismoth: \u2026 3 lines dropped\n"},
    };
    for (const Case& c : cases) {
        StalledPipe pipe;
        // Full before the outlet writes anything.
        const int flags = fcntl(pipe.writer(), F_GETFL);
        fcntl(pipe.writer(), F_SETFL, flags | O_NONBLOCK);
        std::string filled;
        while (write(pipe.writer(), "f", 1) == 1)
            filled += 'f';
        fcntl(pipe.writer(), F_SETFL, flags);
        std::string seen;
        {
            LineOutlet outlet(pipe.writer(), 8);
            for (int i = 0; i < c.said; ++i)
                outlet.say("kept");
            while (!outlet.drain(std::chrono::milliseconds(10)))
                seen += pipe.readWaiting();
        }
        pipe.closeWriter();
        seen += pipe.readAll();
        EXPECT_EQ(seen, filled + c.written) << c.said << " said";
    }
}

TEST(LineOutletTest, CutsALongLineOnACharactersEdge)
{
    const std::string e = "\u00e9";  // two bytes
    struct Case {
        const char* what;
        std::string line;
        std::string written;
    };
    const std::string cut = std::string(LineOutlet::lineBytes - 3, 'a');  // room for "…"
    const Case cases[] = {
        {"a short line as it is", "short", "short"},
        {"a line of the bound as it is", std::string(LineOutlet::lineBytes, 'b'),
         std::string(LineOutlet::lineBytes, 'b')},
        {"one byte over", std::string(LineOutlet::lineBytes + 1, 'a'), cut + "\u2026"},
        {"a long line cut inside a character keeps it whole or not at all",
         std::string(LineOutlet::lineBytes - 4, 'a') + e + e + std::string(50, 'c'),
         std::string(LineOutlet::lineBytes - 4, 'a') + "\u2026"},
    };
    for (const Case& c : cases) {
        StalledPipe pipe;
        {
            LineOutlet outlet(pipe.writer(), 1 << 16);
            outlet.say(c.line);
            EXPECT_TRUE(outlet.drain(std::chrono::seconds(10))) << c.what;
        }
        pipe.closeWriter();
        const std::string text = pipe.readAll();
        EXPECT_EQ(text, c.written + "\n") << c.what;
        EXPECT_LE(text.size(), LineOutlet::lineBytes + 1) << c.what;
    }
}

}  // namespace
