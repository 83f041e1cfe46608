// The settings a person changes with keys and finds again at the next start: their
// values, their names in the settings file, and the note a change of each shows.
#pragma once
#include <string>
#include <vector>

struct Settings {
    int passes = 1;         // drawing passes, 1..10
    bool mirrors = true;
    bool glide = true;      // the reflection count glides to an even number
    bool sound = true;
    bool listen = false;    // follow the desktop's sound instead of our music
    double volumeDb = 0.0;  // our music's volume, minVolumeDb..maxVolumeDb
    int fps = 0;            // frames a second at most, 0..maxFps; 0 is the display's rate

    bool operator==(const Settings& other) const;
    bool operator!=(const Settings& other) const { return !(*this == other); }
};

enum class SettingKey { passes, mirrors, glide, sound, listen, volume, fps };

inline constexpr SettingKey allSettingKeys[] = {SettingKey::passes, SettingKey::mirrors,
                                                SettingKey::glide,  SettingKey::sound,
                                                SettingKey::listen, SettingKey::volume,
                                                SettingKey::fps};

constexpr int minPasses = 1;
constexpr int maxPasses = 10;
constexpr double minVolumeDb = -30.0;
constexpr double maxVolumeDb = 12.0;
constexpr int maxFps = 1000;

// The key's name in the file: "passes", "mirrors", ...
const char* settingName(SettingKey key);
// The key's value in `values` as the file writes it: "5", "off", "-6".
std::string settingValue(SettingKey key, const Settings& values);
// Reads `text` as the key's value into `values`; false, leaving them alone, when it is
// not one (see expectedValue).
bool parseSettingValue(SettingKey key, const std::string& text, Settings& values);
// What a value of the key must be, for the line that says a value is wrong.
const char* expectedValue(SettingKey key);
// The keys whose values differ between a and b, in file order.
std::vector<SettingKey> changedSettings(const Settings& a, const Settings& b);
// The short note on screen after a key set the key to its value in `values`.
std::string settingNote(SettingKey key, const Settings& values);
