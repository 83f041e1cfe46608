// FFmpeg's error codes as text, for the one line a failure becomes.
#pragma once
#include <string>

std::string avErrorText(int code);
