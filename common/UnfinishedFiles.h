// Files still being made, which a hard stop (a second quit signal) must not leave
// behind. A file is held while it is written, marked finished once it has its final
// name, and let go by its owner; a signal handler can remove what is unfinished, and say
// what became of each file, with async-signal-safe calls only.
#pragma once
#include <string>

// Holds `path`, with the line to print should it be removed unfinished and the one for
// a file that was finished; returns a handle for the calls below, or -1 when the path is
// too long or all places are taken (then a hard stop leaves it behind, as it would
// without this).
int holdUnfinished(const std::string& path, const std::string& removedLine, const std::string& finishedLine);
// The file has its final name (it is no longer at `path`).
void markFinished(int handle);
// The owner is done with the file.
void letGoUnfinished(int handle);
// Removes the file held by handle unless it is finished, saying nothing, as the end of a
// run does with a file its owner cannot finish in time; true when it was removed. A hard
// stop then leaves it alone, and the owner still lets it go.
bool removeUnfinished(int handle);
// Removes every unfinished file held and writes its line to stderr, and the finished
// line for each finished one, when writing cannot block. Safe in a signal handler;
// returns how many files were removed.
int removeUnfinishedFiles();
