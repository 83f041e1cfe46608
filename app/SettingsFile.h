// The text of a settings file: "key = value" lines and "#" comment lines. Reading it
// gives the settings, with the default for every key that has no good line, and what is
// wrong with each bad line. Setting a key changes or adds its one line and leaves every
// other line as written: comments, blank lines, unknown keys, bad lines, the order.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"

class SettingsFile {
public:
    struct Problem {
        int line;             // counted from 1
        std::string message;  // what was expected there
    };

    explicit SettingsFile(const std::string& text = {});

    // The settings the text gives; where a key has several good lines, the last decides.
    const Settings& values() const { return values_; }
    // The bad lines, in order: no "key = value" shape, or a value the key cannot take.
    // Unknown keys are not problems: a later version may know them.
    const std::vector<Problem>& problems() const { return problems_; }

    // Gives the key the value it has in `values`: its deciding line is rewritten as
    // "key = value", or, without one, a line is added after the key's last bad line or
    // at the end.
    void set(SettingKey key, const Settings& values);
    // The whole text, as read apart from what set() changed.
    std::string text() const;

private:
    struct Line {
        std::string text;                // without its newline
        std::optional<SettingKey> key;   // a known key's line, good or bad
        bool good = false;               // its value was taken
    };

    std::vector<Line> lines_;
    bool finalNewline_ = true;  // whether the last line ended in a newline
    Settings values_;
    std::vector<Problem> problems_;
};
