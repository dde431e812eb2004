#pragma once

#include <QString>

#include <optional>
#include <utility>

// A label that is never shown: the window keeps its chapter counter in it. It has the operations the
// handlers use on a label, without a widget's cost on every entry of a fill.
class StoreCaption {
public:
    explicit StoreCaption(QString caption) : caption_(std::move(caption)) {}
    void SetCaption(const QString& caption);
    // The caption becomes the caption's number plus one, as in caption = caption + 1. A count is kept
    // as a number while it rises and written out as text only when read, rather than parsed and
    // written again for every entry of a fill.
    void AddOne();
    const QString& text() const;
    const QString& Caption() const { return text(); }

private:
    mutable QString caption_;
    std::optional<double> count_; // set while the caption is a count not yet written out
    mutable bool written_ = true;
};
