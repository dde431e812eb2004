#pragma once

#include <filesystem>

// A failure while writing the book file target, described for a reader: the folder is read-only, or
// full, or the system's own words for anything else. error is the errno of the call that failed.
[[noreturn]] void ThrowSaveFailure(const std::filesystem::path& target, int error);
