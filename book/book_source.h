#pragma once

#include "retrieval/book_download.h"
#include "retrieval/chapter_cache.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What a book file is written from: its title, its chapter list and the chapters stored in the cache.
// Writers read the cache in list order, one chapter at a time, so that memory stays flat however
// long the book is.
struct BookSource {
    std::u16string title;
    std::u16string indexAddress;
    const std::vector<MIYXMLHTTP::BookChapter>& chapters;
    const MIYXMLHTTP::ChapterCache& cache;
};

// Asked now and then while a book is written: handles the window's events and answers whether the
// book is still wanted. False stops the write, and nothing is left under the chosen name.
using WritePump = std::function<bool()>;

// The list positions (from 0) of the chapters that the cache did not hold, written as a gap line.
using MissingChapters = std::vector<std::size_t>;

// The line that stands for a chapter that could not be downloaded (UTF-8), so that no gap is hidden.
std::string GapLine(const MIYXMLHTTP::BookChapter& chapter);
// The line above a chapter kept although its text may not be the chapter (UTF-8), saying why.
std::string SuspectLineText(std::string_view reason);
// A chapter's title as a heading; a chapter without one is named by its number.
std::string HeadingText(const MIYXMLHTTP::BookChapter& chapter, std::size_t index);
