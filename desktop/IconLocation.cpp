/*
 * Builds an ordered list of absolute data folders, probes each for the icon's PNG at three sizes,
 * and returns the first regular file found as a percent-escaped file URL.
 */
#include "desktop/IconLocation.h"

#include <sys/stat.h>

#include <vector>

namespace {

bool isFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts, while a dangling link or a
    // folder does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A relative dataHome is treated like an unset one and falls back to home; if home is not absolute
// either, the list holds only folders from dataDirs.
std::vector<std::string> dataFolders(const char* dataHome, const char* dataDirs, const char* home)
{
    std::vector<std::string> folders;
    // Relative entries are to be ignored, as the base directory rules say.
    if (dataHome && *dataHome == '/')
        folders.emplace_back(dataHome);
    else if (home && *home == '/')
        folders.push_back(std::string(home) + "/.local/share");
    const std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // For "/a:/b", start goes 0, 3, then 6, which passes the size of 5 and ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string folder = dirs.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

}  // namespace

std::string fileUrl(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Unsigned, so that bytes above 127 give hex indexes of 0 to 15: 0xC3 becomes %C3.
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 0xF];
        }
    }
    return url;
}

std::string iconUrl(const char* iconName, const char* dataHome, const char* dataDirs,
                    const char* home)
{
    static const char* const sizes[] = {"256x256", "128x128", "48x48"};
    // An earlier folder's icon stands for the later ones', as a theme lookup has it.
    for (const std::string& folder : dataFolders(dataHome, dataDirs, home))
        for (const char* size : sizes) {
            const std::string path =
                folder + "/icons/hicolor/" + size + "/apps/" + iconName + ".png";
            if (isFile(path))
                return fileUrl(path);
        }
    return {};
}
