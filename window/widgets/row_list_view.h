#pragma once

#include <QListView>

// A one-column list whose rows are all as tall as the first. Row r lies at r times the row height, so
// nothing is ever laid out and a long list costs no more to grow or paint than a short one; a list
// view keeps a position per row and lays them all out again after each insertion. It is a list view
// still, so that screen readers meet it as the list it is; every part of it that places rows is
// replaced here, and its own layout never runs.
class RowListView : public QListView {
    Q_OBJECT
public:
    explicit RowListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;

    void paintEvent(QPaintEvent* event) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void reset() override;
    void doItemsLayout() override;
    void changeEvent(QEvent* event) override;

private:
    int Rows() const;
    int RowHeight() const;
    // The rows whose places meet the band from top to bottom of the viewport, clamped to the list.
    std::pair<int, int> RowsIn(int top, int bottom) const;

    mutable int rowHeight_ = 0; // 0 until measured
};
