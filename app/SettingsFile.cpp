/*
 * Keeps a settings text as a list of lines, each stored as written, beside the values those lines
 * give. The constructor works in two passes: it splits the text at newlines, then judges each line
 * and tags it with its key and whether its value was taken. set() relies on those tags to pick the
 * one line to rewrite or the place to insert, and text() joins the lines again.
 */
#include "app/SettingsFile.h"

namespace {

// A carriage return counts as space, so a file with CRLF line ends parses like any other.
constexpr const char* spaces = " \t\r";

std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos)
        return {};
    // For " a b\r", first is 1 and the last kept character is at 3, so 3 characters are taken: "a
    // b".
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

std::optional<SettingKey> keyNamed(const std::string& name)
{
    for (SettingKey key : allSettingKeys)
        if (name == settingName(key))
            return key;
    return std::nullopt;
}

}  // namespace

SettingsFile::SettingsFile(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // "a\nb" gives two lines and clears finalNewline_; "a\n" gives one line and leaves it set.
        // Without a newline, npos as the count takes the rest of the text.
        lines_.push_back({text.substr(start, end == std::string::npos ? end : end - start), std::nullopt, false});
        if (end == std::string::npos) {
            finalNewline_ = false;
            break;
        }
        start = end + 1;
    }

    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        const int number = static_cast<int>(i) + 1;
        const std::string content = trimmed(line.text);
        if (content.empty() || content[0] == '#')
            continue;
        // Only the first '=' divides the line, so a value may contain more of them.
        const std::size_t equals = content.find('=');
        const std::string name = equals == std::string::npos ? "" : trimmed(content.substr(0, equals));
        if (name.empty()) {
            problems_.push_back({number, "expected \"key = value\" or a # comment"});
            continue;
        }
        line.key = keyNamed(name);
        // An unknown key leaves line.key empty, so set() cannot match the line and it stays as
        // written.
        if (!line.key)
            continue;
        const std::string value = trimmed(content.substr(equals + 1));
        line.good = parseSettingValue(*line.key, value, values_);
        if (!line.good)
            problems_.push_back({number, std::string(name) + " must be " + expectedValue(*line.key) +
                                             ", not \"" + value + "\""});
    }
}

void SettingsFile::set(SettingKey key, const Settings& values)
{
    Line written{std::string(settingName(key)) + " = " + settingValue(key, values), key, true};
    // The value passes through its text form, as it would on the next reading of the file.
    parseSettingValue(key, settingValue(key, values), values_);
    // The line count stands for "none found", as no index reaches it.
    std::size_t lastGood = lines_.size();
    std::size_t lastBad = lines_.size();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].key != key)
            continue;
        (lines_[i].good ? lastGood : lastBad) = i;
    }
    if (lastGood < lines_.size()) {
        // A hand-written line may end in CR; it keeps it.
        if (!lines_[lastGood].text.empty() && lines_[lastGood].text.back() == '\r')
            written.text += '\r';
        lines_[lastGood] = std::move(written);
    } else if (lastBad < lines_.size()) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastBad) + 1, std::move(written));
        // True when the inserted line came last: with 3 lines and lastBad 2, the insertion makes
        // 4.
        if (lastBad + 2 == lines_.size())
            finalNewline_ = true;
    } else {
        lines_.push_back(std::move(written));
        finalNewline_ = true;
    }
}

std::string SettingsFile::text() const
{
    std::string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i].text;
        if (i + 1 < lines_.size() || finalNewline_)
            text += '\n';
    }
    return text;
}
