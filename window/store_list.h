#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// A list box that is never shown: the window keeps addresses in it. It has the operations the
// handlers use on a list box and none of a view's cost, which matters when a page adds thousands.
class StoreList {
public:
    void clear() { entries_.clear(); }
    void addItem(QString entry) { entries_.append(std::move(entry)); }
    void addItems(const QStringList& entries) { entries_.append(entries); }
    int count() const { return static_cast<int>(entries_.size()); }
    // Empty text for a number that names no entry.
    QString text(int index) const { return index >= 0 && index < entries_.size() ? entries_.at(index) : QString(); }

private:
    QStringList entries_;
};
