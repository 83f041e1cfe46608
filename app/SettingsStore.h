// The settings file on disk, $XDG_CONFIG_HOME/prismoth/settings.conf: read once at the
// start, remembered changes written back once, at the end, through a temporary file in
// the same folder that replaces the old one whole. Every problem a person can meet (a bad
// line, a file that cannot be read or written) is one line on stderr; the program runs
// on with the defaults for what it could not read.
#pragma once
#include <string>

#include "app/SettingsFile.h"

class SettingsStore {
public:
    // Where the file lives: under configHome (XDG_CONFIG_HOME) when that is an absolute
    // path, else under home/.config; empty when neither gives one.
    static std::string pathFrom(const char* configHome, const char* home);

    // The file at path; an empty path keeps nothing.
    explicit SettingsStore(std::string path);

    // Reads the file and says what is wrong with it, one line for each bad line or one
    // for a file that cannot be read. A missing file is no problem.
    void load();
    // The settings read, defaults where the file had none.
    const Settings& values() const { return file_.values(); }
    // Whether there was a file, or anything else, at the path.
    bool found() const { return state_ != State::missing; }

    // A key set the setting to its value in `now`: kept for save().
    void remember(SettingKey key, const Settings& now);
    // Writes the remembered settings when they change the file, creating its folder;
    // false, after one line, when that fails. A file that could not be read is never
    // written over.
    bool save();

    const std::string& path() const { return path_; }

private:
    enum class State { missing, read, unreadable };

    std::string path_;
    State state_ = State::missing;
    std::string readText_;
    SettingsFile file_;
    bool remembered_ = false;
};
