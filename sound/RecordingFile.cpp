// A recording's file: named by the local time like a photograph, made with POSIX open.
#include "sound/RecordingFile.h"
#include "common/StderrLines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/FileSync.h"

std::string recordingFileName(const std::tm& local, int number)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    char name[64];
    if (number > 0)
        std::snprintf(name, sizeof name, "prismoth_%s_%d.flac", stamp, number);
    else
        std::snprintf(name, sizeof name, "prismoth_%s.flac", stamp);
    return name;
}

int createRecordingFile(const std::string& directory, std::time_t when, std::string& name)
{
    std::tm local{};
    localtime_r(&when, &local);
    const std::string prefix = directory.empty() || directory == "." ? "" : directory + "/";
    for (int number = 0; number < recordingNameTries; ++number) {
        name = prefix + recordingFileName(local, number);
        // O_EXCL refuses a symbolic link in the name's place, dangling or not; O_NOFOLLOW
        // says so once more for readers of this line.
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            userFileMode());
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            const int error = errno;
            sayOnStderrf("Prismoth: cannot record to %s: %s", name.c_str(),
                         std::strerror(error));
            errno = error;
            return -1;
        }
    }
    sayOnStderrf("Prismoth: no free name for a recording from %s on, nothing recorded",
                 (prefix + recordingFileName(local, 0)).c_str());
    errno = EEXIST;
    return -1;
}
