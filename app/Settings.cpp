// Names, values and notes of the settings; no files here (SettingsFile, SettingsStore).
#include "app/Settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <strings.h>  // strcasecmp, for the optional "dB"

namespace {

// The match is exact, so "On" and "yes" are refused. The target is written only on success, which
// lets callers pass a field of Settings directly.
bool parseOnOff(const std::string& text, bool& on)
{
    if (text == "on" || text == "off") {
        on = text == "on";
        return true;
    }
    return false;
}

// A whole number in decimal digits only: "05" is 5, "+5", "5.0" and " 5" are not numbers.
bool parseWhole(const std::string& text, int& value)
{
    // Four characters are enough for the largest bound, maxFps at 1000. "0005" still reads as 5,
    // while "00005" is refused for its length.
    if (text.empty() || text.size() > 4)
        return false;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "5x" fails on last == end. It does
    // accept a minus sign, and "-0" would pass a range check as 0, hence the last test.
    return error == std::errc() && last == end && text[0] != '-';
}

// A decimal number of dB, with or without a sign and a "dB" after it. from_chars reads it
// the same whatever the locale says.
bool parseDb(std::string text, double& value)
{
    // A bare "dB" is too short to be stripped and fails later as a number. "-6 dB" loses its last
    // two characters, then the blank, and leaves "-6".
    if (text.size() > 2 && strcasecmp(text.c_str() + text.size() - 2, "db") == 0) {
        text.resize(text.size() - 2);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.pop_back();
    }
    // from_chars takes no plus sign, so it is stepped over by hand. The check below then refuses
    // an empty text, a lone "+" and "+-6", which would otherwise read as -6.
    std::size_t start = !text.empty() && text[0] == '+' ? 1 : 0;
    if (start >= text.size() || (start == 1 && text[start] == '-'))
        return false;
    const char* begin = text.data() + start;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
    // from_chars also reads "inf" and "nan". A nan must stop here, because both range comparisons
    // in parseSettingValue are false for it and would let it through. The fixed format leaves the
    // exponent of "1e1" unread, so that fails on last == end.
    return error == std::errc() && last == end && std::isfinite(value);
}

}  // namespace

bool Settings::operator==(const Settings& other) const
{
    // A field added to Settings must be added here too, or a change to it goes unnoticed by both
    // operators.
    return passes == other.passes && mirrors == other.mirrors && glide == other.glide &&
           sound == other.sound && listen == other.listen && volumeDb == other.volumeDb &&
           fps == other.fps;
}

const char* settingName(SettingKey key)
{
    switch (key) {
    case SettingKey::passes: return "passes";
    case SettingKey::mirrors: return "mirrors";
    case SettingKey::glide: return "glide";
    case SettingKey::sound: return "sound";
    case SettingKey::listen: return "listen";
    case SettingKey::volume: return "volume";
    case SettingKey::fps: return "fps";
    }
    return "";
}

std::string settingValue(SettingKey key, const Settings& values)
{
    const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
    switch (key) {
    case SettingKey::passes: return std::to_string(values.passes);
    case SettingKey::fps: return std::to_string(values.fps);
    case SettingKey::mirrors: return onOff(values.mirrors);
    case SettingKey::glide: return onOff(values.glide);
    case SettingKey::sound: return onOff(values.sound);
    case SettingKey::listen: return onOff(values.listen);
    case SettingKey::volume: {
        // %g keeps six significant digits and drops trailing zeros, so -6.0 is written as "-6".
        char text[32];
        // Zero without a sign, whatever arithmetic left behind.
        std::snprintf(text, sizeof text, "%g", values.volumeDb == 0.0 ? 0.0 : values.volumeDb);
        return text;
    }
    }
    return {};
}

bool parseSettingValue(SettingKey key, const std::string& text, Settings& values)
{
    switch (key) {
    case SettingKey::passes: {
        // Read into a local first: 11 parses as a number but is out of range, and the caller's
        // settings must stay as they were.
        int passes = 0;
        if (!parseWhole(text, passes) || passes < minPasses || passes > maxPasses)
            return false;
        values.passes = passes;
        return true;
    }
    case SettingKey::fps: {
        int fps = 0;
        if (!parseWhole(text, fps) || fps < 0 || fps > maxFps)
            return false;
        values.fps = fps;
        return true;
    }
    case SettingKey::mirrors: return parseOnOff(text, values.mirrors);
    case SettingKey::glide: return parseOnOff(text, values.glide);
    case SettingKey::sound: return parseOnOff(text, values.sound);
    case SettingKey::listen: return parseOnOff(text, values.listen);
    case SettingKey::volume: {
        double db = 0.0;
        if (!parseDb(text, db) || db < minVolumeDb || db > maxVolumeDb)
            return false;
        values.volumeDb = db;
        return true;
    }
    }
    return false;
}

const char* expectedValue(SettingKey key)
{
    // The bounds are spelled out in these texts, so they must be changed together with the
    // constants in Settings.h.
    switch (key) {
    case SettingKey::passes: return "a whole number from 1 to 10";
    case SettingKey::volume: return "a number of dB from -30 to 12";
    case SettingKey::fps: return "a whole number of frames a second from 0 (the display's rate) to 1000";
    default: return "on or off";
    }
}

std::vector<SettingKey> changedSettings(const Settings& a, const Settings& b)
{
    std::vector<SettingKey> keys;
    // Values are compared as the file would write them, so two volumes that differ only beyond the
    // digits of %g count as unchanged, though operator== tells them apart. The order of
    // allSettingKeys is the order of the result.
    for (SettingKey key : allSettingKeys)
        if (settingValue(key, a) != settingValue(key, b))
            keys.push_back(key);
    return keys;
}

std::string settingNote(SettingKey key, const Settings& values)
{
    switch (key) {
    case SettingKey::passes:
        return values.passes == 1 ? "1 pass" : std::to_string(values.passes) + " passes";
    case SettingKey::listen:
        return values.listen ? "listening to the desktop" : "playing our music";
    case SettingKey::volume:
        return "volume " + settingValue(key, values) + " dB";
    case SettingKey::fps:
        return values.fps ? "at most " + std::to_string(values.fps) + " frames a second" : "frames at the display's rate";
    default:
        return std::string(settingName(key)) + " " + settingValue(key, values);
    }
}
