// The file a video is written into: a hidden name beside the target while it is made,
// the target's own name once it is complete. An existing file is never replaced, and a
// file that is not committed is removed, so no half video and no leftover stays behind.
#pragma once
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    // Removes the hidden file unless it was committed.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Checks that `target` does not exist and that its folder does and can be written,
    // then makes the hidden file there; false with the reason in error().
    bool create(const std::string& target);
    const std::string& hiddenPath() const { return hidden_; }
    // Gives the hidden file the target's name, unless a file of that name appeared
    // meanwhile: then the video keeps its hidden name, which error() gives.
    bool commit();
    // Removes the hidden file.
    void discard();
    const std::string& error() const { return error_; }

    // The hidden name's pattern for a target: ".NAME.XXXXXX.part" in its folder, where
    // mkstemps fills in the Xs.
    static std::string hiddenPattern(const std::string& target);
    // The folder a path names its file in: "." for a bare name, "/" for one in the root.
    static std::string folderOf(const std::string& path);

private:
    std::string target_;
    std::string hidden_;
    std::string error_;
};
