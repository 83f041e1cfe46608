// Where the installed icon is, as a file URL for a media player's art: looked up in the
// icon theme folders of the XDG data directories in their order, the largest size
// first in each.
#pragma once
#include <string>

// dataHome and dataDirs are $XDG_DATA_HOME and $XDG_DATA_DIRS (null or empty for their
// defaults under home, and /usr/local/share:/usr/share); empty when no icon is found.
std::string iconUrl(const char* iconName, const char* dataHome, const char* dataDirs,
                    const char* home);

// A path as a file URL, with every byte that a URL path may not hold as it is escaped.
std::string fileUrl(const std::string& path);
