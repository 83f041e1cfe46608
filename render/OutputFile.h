// The file a video is written into: a hidden name beside the target while it is made,
// the target's own name once it is complete. An existing file is never replaced, and a
// file that is not committed is removed, so no half video and no leftover stays behind,
// not even after a second quit signal (the hidden file is held in UnfinishedFiles).
#pragma once
#include <cstddef>
#include <string>

class OutputFile {
public:
    // Moves `from` to `to` unless `to` exists: 0, or -1 with errno set (EINVAL, ENOSYS
    // or ENOTSUP where the file system cannot, which falls back on a hard link).
    using RenameNoReplace = int (*)(const char* from, const char* to);
    static int renameat2NoReplace(const char* from, const char* to);

    explicit OutputFile(RenameNoReplace renameNoReplace = renameat2NoReplace)
        : renameNoReplace_(renameNoReplace)
    {
    }
    // Removes the hidden file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks that `target` does not exist and that its folder does and can be written,
    // then makes the hidden file there with the mode the umask gives; false with the
    // reason in error().
    bool create(const std::string& target);
    const std::string& hiddenPath() const { return hidden_; }
    // Puts the hidden file's data on the disk and gives it the target's name, unless a
    // file of that name appeared meanwhile: then the video keeps its hidden name, which
    // error() gives.
    bool commit();
    // Removes the hidden file.
    void discard();
    const std::string& error() const { return error_; }

    // The hidden name's pattern for a target: ".NAME.XXXXXX.part" in its folder, where
    // mkstemps fills in the Xs; NAME is cut short (at a whole UTF-8 character) where the
    // pattern would be longer than the folder's `nameMax`.
    static std::string hiddenPattern(const std::string& target, std::size_t nameMax);
    // The folder a path names its file in: "." for a bare name, "/" for one in the root.
    static std::string folderOf(const std::string& path);

private:
    bool moveToTarget();

    RenameNoReplace renameNoReplace_;
    std::string target_;
    std::string hidden_;
    std::string error_;
    int held_ = -1;
};
