#include "window/search_upkeep.h"

#include "parsing/failure.h"
#include "shelf/store.h"

namespace {

constexpr int IdleLookMs = 2000;

} // namespace

SearchUpkeep::SearchUpkeep(std::function<Shelf::Store&()> store, QObject* parent)
    : QObject(parent), store_(std::move(store)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SearchUpkeep::Turn);
    timer_.start(IdleLookMs); // not before the window is up and its store open
}

void SearchUpkeep::Turn() {
    Shelf::SearchIndexing indexing(store_());
    bool busy = false;
    try {
        if (!started_) {
            started_ = true;
            progress_ = indexing.Now();
        }
        // One piece of work a turn: merging while there is merging to do, else indexing.
        if (merging_) {
            merging_ = indexing.Tidy();
            busy = merging_ || !progress_.Complete();
        } else if (!progress_.Complete()) {
            progress_ = indexing.Step(Shelf::SearchIndexing::StepChapters);
            merging_ = true;
            busy = true;
            emit progressed(progress_);
        } else {
            merging_ = indexing.Tidy();
            busy = merging_;
        }
    } catch (const Failure&) {
        // The search reads every text the index does not hold; it tries again at the next look.
        busy = false;
    }
    timer_.start(busy ? 0 : IdleLookMs);
}
