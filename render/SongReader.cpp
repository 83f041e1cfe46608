// See SongReader.h. libsndfile.
#include "render/SongReader.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cmath>
#include <vector>

namespace {

// libsndfile's MP3 decoder prints notes of its own on stderr about broken frames; the
// song's one line says what matters. Only this thread writes there meanwhile.
class QuietStderr {
public:
    QuietStderr() : saved_(dup(STDERR_FILENO))
    {
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            dup2(null, STDERR_FILENO);
        if (null >= 0)
            close(null);
    }
    ~QuietStderr()
    {
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

// libsndfile's own words, without their closing full stop.
std::string libraryWords(SNDFILE* file)
{
    std::string words = sf_strerror(file);
    while (!words.empty() && (words.back() == '.' || words.back() == ' '))
        words.pop_back();
    return words;
}

// What a path names when it is not a file, in a few words.
std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

// Beyond these no real song goes; a header that says more is broken.
constexpr int mostChannels = 64;
constexpr int lowestRate = 1000, highestRate = 768000;

}  // namespace

SongReader::~SongReader()
{
    if (file_)
        sf_close(file_);
    if (fd_ >= 0)
        close(fd_);
}

bool SongReader::open(const std::string& path)
{
    // Opened without waiting: a pipe with no writer would otherwise hold the open, and
    // every signal with it. Only a file can be read twice (counted, then used).
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = "cannot read the song " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd_, &status) != 0) {
        error_ = "cannot read the song " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error_ = "cannot read the song " + path + ": it is " + kindOf(status.st_mode) + ", not a file";
        return false;
    }
    QuietStderr quiet;
    SF_INFO info{};
    file_ = sf_open_fd(fd_, SFM_READ, &info, SF_FALSE);
    if (!file_) {
        error_ = "cannot read the song " + path + ": not a song in a format that can be read";
        // Where its MPEG decoder finds no frame it speaks of a missing file; the file is
        // open here, so those words would mislead.
        const std::string words = libraryWords(nullptr);
        if (words.rfind("File does not exist", 0) != 0)
            error_ += " (" + words + ")";
        return false;
    }
    if (info.channels < 1 || info.channels > mostChannels || info.samplerate < lowestRate ||
        info.samplerate > highestRate) {
        error_ = "cannot read the song " + path + ": " + std::to_string(info.channels) +
                 " channels at " + std::to_string(info.samplerate) + " Hz";
        return false;
    }
    rate_ = info.samplerate;
    channels_ = info.channels;
    // The first reading counts what can really be decoded.
    std::vector<float> chunk(static_cast<std::size_t>(4096) * channels_);
    std::int64_t count = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file_, chunk.data(), 4096);
        if (got <= 0)
            break;
        count += got;
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR && count == 0) {
        error_ = "cannot read the song " + path + ": " + libraryWords(file_);
        return false;
    }
    if (count == 0) {
        error_ = "the song " + path + " holds no sound";
        return false;
    }
    if (sf_seek(file_, 0, SEEK_SET) != 0) {
        // Formats that cannot seek are opened afresh.
        sf_close(file_);
        SF_INFO again{};
        file_ = lseek(fd_, 0, SEEK_SET) == 0 ? sf_open_fd(fd_, SFM_READ, &again, SF_FALSE) : nullptr;
        if (!file_ || again.channels != channels_ || again.samplerate != rate_) {
            error_ = "cannot read the song " + path + " a second time";
            return false;
        }
    }
    frames_ = count;
    return true;
}

long SongReader::read(float* out, long frames)
{
    if (!file_ || read_ >= frames_)
        return 0;
    if (frames > frames_ - read_)
        frames = static_cast<long>(frames_ - read_);
    QuietStderr quiet;
    const sf_count_t got = sf_readf_float(file_, out, frames);
    if (got <= 0)
        return 0;
    for (long i = 0; i < got * channels_; ++i)
        if (!std::isfinite(out[i]))
            out[i] = 0.0f;
    read_ += got;
    return static_cast<long>(got);
}
