#pragma once

#include "book/book_source.h"

#include <filesystem>

enum class TxtEncoding { Utf8, Gb18030 };

// Writes the book as plain text with LF line ends: the title line and a blank line, then for each
// chapter its title line, a blank line and its paragraphs, each indented with two ideographic spaces,
// and a blank line before the next chapter. A chapter the cache does not hold is written as its gap
// line. Throws a Failure when the file cannot be written or the pump gives the book up.
MissingChapters WriteTxtBook(const BookSource& book, const std::filesystem::path& target, TxtEncoding encoding,
                             const WritePump& pump = {});
