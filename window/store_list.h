#pragma once

#include "window/widgets/text_column.h"

#include <QString>
#include <QStringList>

#include <string_view>

// A list box that is never shown: the window keeps addresses in it. It has the operations the
// handlers use on a list box and none of a view's cost, which matters when a page adds thousands.
class StoreList {
public:
    void clear() { entries_.Clear(); }
    void addItem(const QString& entry) { entries_.Append(QStringView(entry)); }
    // The same without a QString made for it, for the entries a page scan finds.
    void addItem(std::u16string_view entry) { entries_.Append(entry); }
    void addItems(const QStringList& entries) {
        for (const QString& entry : entries) {
            addItem(entry);
        }
    }
    int count() const { return static_cast<int>(entries_.size()); }
    // Empty text for a number that names no entry.
    QString text(int index) const { return entries_.Text(index); }
    // The same without a copy, valid until the list changes.
    QStringView view(int index) const { return entries_.At(index); }

private:
    TextColumn entries_;
};
