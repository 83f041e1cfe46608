/*
 * Moves the whole process into a new temporary directory and back, so overlapping instances must
 * be destroyed in reverse order.
 */
#include "tests/support/ScratchDirectory.h"

#include <stdlib.h>

#include <stdexcept>

ScratchDirectory::ScratchDirectory() : previous_(std::filesystem::current_path())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "prismoth-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
    std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory()
{
    // The error_code overloads keep filesystem errors from being thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}
