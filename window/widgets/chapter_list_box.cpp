#include "window/widgets/chapter_list_box.h"

#include <QCoreApplication>

namespace {
// Small enough that code run from the event pump sees the list at most this many titles behind.
constexpr int BatchSize = 64;
constexpr qint64 FrameMs = 16; // about as often as a screen can show a change
} // namespace

ChapterListBox::ChapterListBox(QWidget* parent) : RowListView(parent) { setModel(&titles_); }

void ChapterListBox::clear() { titles_.Reset(); }

void ChapterListBox::setCurrentRow(int row) { setCurrentIndex(titles_.index(row)); }

int ChapterListBox::SelectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ChapterListBox::AppendEntry(std::u16string_view title) {
    titles_.Take(title);
    if (!holdLayout_ || titles_.Unannounced() >= BatchSize) {
        titles_.Announce();
    }
}

ChapterListBox::Holds ChapterListBox::CurrentHolds() const { return {holdLayout_, !updatesEnabled()}; }

void ChapterListBox::SetHolds(Holds holds) {
    if (!holds.layout) {
        CatchUp();
    }
    holdLayout_ = holds.layout;
    setUpdatesEnabled(!holds.painting);
}

ChapterListBox::Pacing::Pacing(ChapterListBox& list, Holds holds) : list_(list), before_(list.CurrentHolds()) {
    list_.SetHolds(holds);
}

ChapterListBox::Pacing::~Pacing() { list_.SetHolds(before_); }

ChapterListBox::Fill::Fill(ChapterListBox& list) : Pacing(list, {true, true}) { sincePaint_.start(); }

void ChapterListBox::Fill::Pump(const std::function<void()>& pump) {
    const bool firstTitles = !titlesShown_ && list_.count() > 0;
    const bool paintDue = firstTitles || sincePaint_.elapsed() >= FrameMs;
    if (paintDue) {
        titlesShown_ = titlesShown_ || firstTitles;
        sincePaint_.start();
        list_.CatchUp();
        list_.setUpdatesEnabled(true);
    }
    pump();
    if (paintDue) {
        // The pump may have handled events a moment ago and wait a little before it does again; the
        // frame's paint is due now, once a frame.
        QCoreApplication::processEvents();
    }
    // Until the page brings titles there is nothing to gather into one paint: the emptied list, once
    // shown, stays free to paint.
    if (list_.count() > 0) {
        list_.setUpdatesEnabled(false);
    }
}

void ChapterListBox::CatchUp() { titles_.Announce(); }
