#pragma once

#include <filesystem>

// Whether a book can be saved as target, asked before anything is downloaded for it: a file is made in
// its folder and removed again, so that whatever would stop the write (a folder that is not there, is
// read-only, is not the user's) is said now and not after the whole download. Throws that failure.
void CheckTargetFolder(const std::filesystem::path& target);
