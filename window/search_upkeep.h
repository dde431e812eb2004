#pragma once

#include "shelf/search_index.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace Shelf {
class Store;
}

// Keeps the search index of the reader's store in shape from the event loop: the texts kept before the
// index existed are indexed, and the index's segments merged, one small step a turn, so that the
// window stays live; when there is nothing to do it looks again now and then.
class SearchUpkeep : public QObject {
    Q_OBJECT
public:
    // store opens the store at its first call, which comes only once the loop runs.
    SearchUpkeep(std::function<Shelf::Store&()> store, QObject* parent);

    const Shelf::SearchIndexing::Progress& Progress() const { return progress_; }

signals:
    // While the index is being built over texts kept before it: how far it is.
    void progressed(const Shelf::SearchIndexing::Progress& progress);

private:
    void Turn();

    std::function<Shelf::Store&()> store_;
    QTimer timer_;
    Shelf::SearchIndexing::Progress progress_;
    bool merging_ = false;
    bool started_ = false;
};
