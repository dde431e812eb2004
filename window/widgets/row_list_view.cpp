/*
 * Places, paints and scrolls a list by arithmetic: where a row lies follows from its number, one
 * shared row height and the vertical scroll bar's value, used as a pixel offset. Painting and band
 * selection go the other way, from pixels to row numbers. The height is measured when first needed
 * and dropped on a reset or a font or style change. A change in row count or viewport size has to
 * reach updateGeometries, or the scroll range no longer fits the list. Base calls go to
 * QAbstractItemView, past QListView's own handling.
 */
#include "window/widgets/row_list_view.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

RowListView::RowListView(QWidget* parent) : QListView(parent) {
    setUniformItemSizes(true);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    // The scroll bar's value is read as pixels throughout, so scrolling has to be per pixel, not
    // per item.
    setVerticalScrollMode(ScrollPerPixel);
    // Rows are as wide as the list and long titles end in an ellipsis: the widest title would take
    // measuring every row.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int RowListView::Rows() const { return model() != nullptr ? model()->rowCount(rootIndex()) : 0; }

int RowListView::RowHeight() const {
    if (rowHeight_ == 0) {
        if (Rows() == 0) {
            return std::max(1, fontMetrics().height());
        }
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        rowHeight_ = std::max(1, itemDelegate()->sizeHint(option, model()->index(0, 0, rootIndex())).height());
    }
    return rowHeight_;
}

// With rows 20 high and an offset of 50, the band 0 to 99 gives 50 / 20 = 2 and 149 / 20 = 7. In
// an empty list last is -1, so first > last is how callers recognise that no row is met.
std::pair<int, int> RowListView::RowsIn(int top, int bottom) const {
    const int height = RowHeight();
    const int offset = verticalOffset();
    const int first = std::max(0, (top + offset) / height);
    const int last = std::min(Rows() - 1, (bottom + offset) / height);
    return {first, last};
}

QRect RowListView::visualRect(const QModelIndex& index) const {
    // Indexes from another parent or column have no place here; the empty rectangle makes scrollTo
    // leave the bar alone.
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0) {
        return {};
    }
    const int height = RowHeight();
    return {-horizontalOffset(), index.row() * height - verticalOffset(), viewport()->width(), height};
}

void RowListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect rect = visualRect(index);
    if (!rect.isValid()) {
        return;
    }
    const int top = index.row() * RowHeight(); // in the list, not the viewport
    const int room = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    switch (hint) {
    case PositionAtTop:
        // The bar clamps values to its range, so a row near the end of the list may stop short of
        // the top.
        bar->setValue(top);
        break;
    case PositionAtBottom:
        bar->setValue(top + rect.height() - room);
        break;
    case PositionAtCenter:
        bar->setValue(top - (room - rect.height()) / 2);
        break;
    case EnsureVisible:
        if (rect.top() < 0) {
            bar->setValue(top);
        } else if (rect.bottom() >= room) {
            // Scrolls just far enough to show the whole row. With rows of 20 in a viewport of 100,
            // row 7 has top 140, so the bar goes to 140 + 20 - 100 = 60.
            bar->setValue(top + rect.height() - room);
        }
        break;
    }
}

QModelIndex RowListView::indexAt(const QPoint& point) const {
    // Division rounds toward zero, so without this check a point slightly above the viewport at
    // offset 0 would hit row 0.
    if (point.y() < 0 || model() == nullptr) {
        return {};
    }
    const int row = (point.y() + verticalOffset()) / RowHeight();
    return row < Rows() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

QModelIndex RowListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int rows = Rows();
    if (rows == 0) {
        return {};
    }
    // With no current row, -1 makes a step down land on row 0.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // A page counts whole rows that fit, but at least one, so the page keys still move in a very
    // low viewport.
    const int page = std::max(1, viewport()->height() / RowHeight());
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MovePageUp:
        row = current - page;
        break;
    case MovePageDown:
        row = current + page;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = rows - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Moves past either end stop at the first or last row instead of wrapping; rows is at least 1
    // here, so the bounds are in order.
    return model()->index(std::clamp(row, 0, rows - 1), 0, rootIndex());
}

int RowListView::horizontalOffset() const { return 0; }

int RowListView::verticalOffset() const { return verticalScrollBar()->value(); }

bool RowListView::isIndexHidden(const QModelIndex&) const { return false; }

void RowListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
    // A rectangle dragged upwards or leftwards can have negative sizes; normalizing puts its top
    // above its bottom, as RowsIn needs.
    const auto [first, last] = RowsIn(rect.normalized().top(), rect.normalized().bottom());
    if (first > last) {
        return;
    }
    selectionModel()->select(
        QItemSelection(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex())), command);
}

QRegion RowListView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    const int height = RowHeight();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex()) {
            continue;
        }
        // Only the part in the viewport: a range may span a million rows.
        const int top = std::max(range.top() * height - verticalOffset(), -height);
        // One row of slack stays on each side. For rows 0 to 999 of height 20, offset 400 and
        // viewport 100, the strip runs from -20 to 120. A range wholly out of view ends up with
        // top >= bottom and adds nothing.
        const int bottom = std::min((range.bottom() + 1) * height - verticalOffset(), viewport()->height() + height);
        if (top < bottom) {
            region += QRect(0, top, viewport()->width(), bottom - top);
        }
    }
    return region;
}

void RowListView::paintEvent(QPaintEvent* event) {
    if (model() == nullptr) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionViewItem base;
    initViewItemOption(&base);
    const QModelIndex current = currentIndex();
    // Hover is worked out from the cursor at each paint, not stored, so it also fits after rows
    // have moved under a resting mouse.
    const QModelIndex hover =
        viewport()->underMouse() ? indexAt(viewport()->mapFromGlobal(QCursor::pos())) : QModelIndex();
    // Limiting the loop to the exposed band keeps the cost of a paint independent of the list's
    // length.
    const auto [first, last] = RowsIn(event->rect().top(), event->rect().bottom());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option = base;
        option.rect = visualRect(index);
        if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
            option.state |= QStyle::State_Selected;
        }
        if (index == current && hasFocus()) {
            option.state |= QStyle::State_HasFocus;
        }
        if (index == hover) {
            option.state |= QStyle::State_MouseOver;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

void RowListView::updateGeometries() {
    const int room = viewport()->height();
    // The product is taken in 64 bits, since a long list can exceed an int; the range is clamped
    // to one below.
    const qint64 extent = qint64{Rows()} * RowHeight();
    QScrollBar* bar = verticalScrollBar();
    bar->setSingleStep(RowHeight());
    bar->setPageStep(room);
    // The largest value puts the last row at the viewport's bottom: 100 rows of 20 in a room of
    // 300 give 0 to 1700. A list that fits gets 0 to 0.
    bar->setRange(0, static_cast<int>(std::clamp<qint64>(extent - room, 0, std::numeric_limits<int>::max())));
    QAbstractItemView::updateGeometries();
}

void RowListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent != rootIndex()) {
        return;
    }
    // The range has to grow at once, or added rows could not be scrolled to.
    updateGeometries();
    // Only rows that land in the viewport need a paint; rows below it only lengthen the scroll range.
    const int height = RowHeight();
    const qint64 top = qint64{start} * height - verticalOffset();
    if (top < viewport()->height() && (qint64{end} + 1) * height - verticalOffset() > 0) {
        viewport()->update();
    }
}

void RowListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    scheduleDelayedItemsLayout(); // the rows are gone only once the model has removed them
}

void RowListView::reset() {
    // Cleared before anything below asks for the height, so the new contents are measured afresh.
    rowHeight_ = 0;
    QAbstractItemView::reset();
    updateGeometries();
    viewport()->update();
}

void RowListView::doItemsLayout() {
    // Nothing to lay out: the scroll range follows from the row count alone.
    updateGeometries();
    // Delayed layouts scheduled after removals and font or style changes end up here, so the
    // repaint uses the new row count and height.
    viewport()->update();
    QAbstractItemView::doItemsLayout();
}

void RowListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

// Moves the pixels already painted, which leaves paintEvent mainly the uncovered strip.
void RowListView::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

void RowListView::resizeEvent(QResizeEvent* event) {
    QAbstractItemView::resizeEvent(event);
    updateGeometries();
}

void RowListView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The next RowHeight call measures again; the scheduled layout then brings the scroll
        // range into line.
        rowHeight_ = 0;
        scheduleDelayedItemsLayout();
    }
    QAbstractItemView::changeEvent(event);
}
