// The name and the exclusive creation of a recording's file.
#pragma once
#include <ctime>
#include <string>

// "prismoth_YYYYMMDD_HHMMSS.flac" for the local time; with number n > 0 the name takes
// "_n" before the extension, for the names after a taken one.
std::string recordingFileName(const std::tm& local, int number);

// How many numbers a recording tries for a free name.
constexpr int recordingNameTries = 10000;

// Creates the first free name in directory for the moment `when`, exclusively: nothing
// already there (an earlier recording, a snapshot-like stranger, a symbolic link) is
// followed or replaced. Returns the open descriptor, read and write (the encoder
// rewrites its header at the end), and the name taken; -1 after one line on stderr, with
// errno saying why.
int createRecordingFile(const std::string& directory, std::time_t when, std::string& name);
