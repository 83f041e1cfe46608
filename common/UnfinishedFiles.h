// Files still being made, which a hard stop (a second quit signal) must not leave
// behind. A file is held while it is written and let go once it has its final name; a
// signal handler can remove what is held, and say so, with async-signal-safe calls only.
#pragma once
#include <string>

// Holds `path`, with the line to print should it be removed unfinished; returns a
// handle for letGoUnfinished, or -1 when the path is too long or all places are taken
// (then a hard stop leaves it behind, as it would without this).
int holdUnfinished(const std::string& path, const std::string& line);
// The file is done with: committed or removed by its owner.
void letGoUnfinished(int handle);
// Removes every file held, writing its line to stderr when that cannot block. Safe in
// a signal handler; returns how many files were removed.
int removeUnfinishedFiles();
