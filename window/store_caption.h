#pragma once

#include <QString>

// A label that is never shown: the window keeps its chapter counter in it. It has the two operations
// the handlers use on a label, without a widget's cost on every entry of a fill.
class StoreCaption {
public:
    explicit StoreCaption(QString caption) : caption_(std::move(caption)) {}
    void SetCaption(const QString& caption) { caption_ = caption; }
    const QString& text() const { return caption_; }
    const QString& Caption() const { return caption_; }

private:
    QString caption_;
};
