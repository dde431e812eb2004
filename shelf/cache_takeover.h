#pragma once

#include "shelf/store.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Shelf {

struct TakeOver {
    int32_t books = 0;
    int32_t chapters = 0;
    // Folders left in place, each with why (UTF-8): nothing of them is lost, and the next start tries again.
    std::vector<std::string> left;
};

// Moves the chapters of the old cache folders (root/<name of the index address>/<position>.txt, each
// file the address it was fetched from, a line break, for a suspect chapter a U+001F with why and a line
// break, then the paragraphs) into the store, and removes
// each folder once all of it is committed. A chapter the store already holds at that position stays.
TakeOver TakeOverCacheFolders(Store& store, const std::filesystem::path& root);

} // namespace Shelf
