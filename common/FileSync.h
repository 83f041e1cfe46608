// Making a finished file last: its data on the disk before the rename that gives it its
// name, and the folder's entry after it, so that a crash or a power cut never leaves a
// short or empty file under a final name. And the mode a file a person asked for gets.
#pragma once
#include <sys/types.h>

#include <string>

// fsync on an open descriptor; false with errno set when the data may not be on the disk.
bool syncFile(int fd);
// fsync on a path's data, opened read-only for the purpose.
bool syncPath(const std::string& path);
// fsync on the folder that holds `path`, so that a rename or a link in it lasts.
bool syncFolderOf(const std::string& path);
// 0666 less the process's umask: the mode cp and editors give a new file.
mode_t userFileMode();
