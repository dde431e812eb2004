#pragma once

#include "book/book_source.h"

#include <filesystem>

// Writes the book as an EPUB 3 that older readers can open too: one XHTML file per chapter written
// with an XML writer, so that every character is escaped, a navigation document and an NCX that list
// every chapter, the title, a stable identifier and the language zh-CN. The archive begins with the
// stored "mimetype" entry; chapters are read from the cache one at a time as the archive is compressed.
// A chapter the cache does not hold is written as its gap line. Throws a Failure when the file cannot
// be written or the pump gives the book up.
MissingChapters WriteEpubBook(const BookSource& book, const std::filesystem::path& target, const WritePump& pump = {});
