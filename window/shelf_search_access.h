#pragma once

#include "shelf/store.h"

#include <QString>

#include <functional>
#include <optional>

class Form1;

// The book the window has listed, when the shelf keeps it: what Ctrl+Shift+F offers to search alone.
struct ListedShelfBook {
    Shelf::BookId id = 0;
    QString title;
};

// Ctrl+Shift+F in the window opens the search of the kept texts; a result opens its chapter from the
// store in the reading pane, the hit selected by the find bar. The search window belongs to the form.
void AttachShelfSearch(Form1& form, Shelf::Store& store, std::function<std::optional<ListedShelfBook>()> listed);
