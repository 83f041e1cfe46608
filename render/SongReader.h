// A song read through libsndfile, in whatever format and channels the library reads:
// interleaved float samples at the song's own rate. Opening reads the song once to the
// end, so a file that breaks off or cannot be decoded is known before any work is done
// and its length is the length of what can really be read. Only a file is read: a pipe
// or a device cannot be read twice.
#pragma once
#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

class SongReader {
public:
    SongReader() = default;
    ~SongReader();
    SongReader(const SongReader&) = delete;
    SongReader& operator=(const SongReader&) = delete;

    // False with the reason in error(): unreadable, not a file, not sound, empty, broken.
    bool open(const std::string& path);
    // Reads up to `frames` frames into `out` (frames * channels() floats); returns how many,
    // 0 at the end. Samples that are not finite become 0.
    long read(float* out, long frames);
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    SNDFILE* file_ = nullptr;
    int rate_ = 0, channels_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t read_ = 0;
    std::string error_;
};
