#pragma once

#include <QAbstractItemView>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

#include <vector>

// Every paint of a list's rows, with what the list held at that moment.
class PaintCounter : public QObject {
public:
    struct Paint {
        int rows;        // entries in the list's model
        int scrollRange; // the vertical scroll bar's maximum: how far the laid-out rows reach
    };

    explicit PaintCounter(QAbstractItemView* list) : list_(list) { list->viewport()->installEventFilter(this); }

    int Count() const { return static_cast<int>(paints_.size()); }
    const std::vector<Paint>& Paints() const { return paints_; }
    void Clear() { paints_.clear(); }
    int PaintsOfAnEmptyList() const {
        return static_cast<int>(std::count_if(paints_.begin(), paints_.end(), [](Paint p) { return p.rows == 0; }));
    }
    // Paints that showed the rows reaching further than every paint before: the list seen growing.
    int PaintsWhileGrowing() const {
        int growing = 0;
        int furthest = 0;
        for (const Paint& p : paints_) {
            if (p.scrollRange > furthest) {
                furthest = p.scrollRange;
                ++growing;
            }
        }
        return growing;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            paints_.push_back({list_->model()->rowCount(), list_->verticalScrollBar()->maximum()});
        }
        return false;
    }

private:
    QAbstractItemView* list_;
    std::vector<Paint> paints_;
};
