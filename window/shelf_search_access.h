#pragma once

#include "shelf/store.h"

#include <QString>

#include <functional>
#include <optional>

class Form1;
class ReaderShelf;

// The book the window has listed, when the shelf keeps it: what Ctrl+Shift+F offers to search alone.
struct ListedShelfBook {
    Shelf::BookId id = 0;
    QString title;
};

// Ctrl+Shift+F in the window opens the search of the kept texts; a result opens its chapter from the
// store in the reading pane, the hit selected by the find bar. The index is kept in shape meanwhile
// (SearchUpkeep). Both belong to the form; store opens the reader's store at its first call, which
// comes once the window is up.
void AttachShelfSearch(Form1& form, std::function<Shelf::Store&()> store,
                       std::function<std::optional<ListedShelfBook>()> listed);

// The same for the reader's own shelf, offering the book the window lists when the shelf keeps it.
void AttachShelfSearch(Form1& form, ReaderShelf& shelf);

// Opens the search window over one book of the shelf, or over the whole shelf when none is given.
void OpenShelfSearch(Form1& form, Shelf::Store& store, const std::optional<ListedShelfBook>& book);
