#pragma once

#include "shelf/store.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Shelf {

enum class OpenedAs {
    Kept,       // the file opened, or was made new
    Damaged,    // the file was damaged: it was set aside under a new name and a new shelf begun
    Newer,      // the file is from a newer reader: it is left as it is and the store lives in memory
    Unwritable, // the folder or the file cannot be written: the store lives in memory
};

struct StoreOpening {
    std::unique_ptr<Store> store; // always a store; one in memory unless Kept or Damaged
    OpenedAs as = OpenedAs::Kept;
    std::filesystem::path file;
    std::filesystem::path setAside; // Damaged: where the damaged file now is
    std::string reason;             // what went wrong, in SQLite's or the system's words

    // What the reader is told, in Chinese (UTF-8); empty when the file simply opened.
    std::string Message() const;
};

// Opens the store in `file`, making the folder and the file when there are none, and bringing an older
// file up to the newest schema in one transaction.
StoreOpening OpenStore(const std::filesystem::path& file);

} // namespace Shelf
