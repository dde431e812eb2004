#pragma once

#include <QObject>

class QAbstractItemView;

// Tells when the reader chooses an entry of a list: the selection moves to it, by keyboard or mouse,
// or a click lands on the entry that is already selected. Clicking the selected entry is how a reader
// asks for it again, a chapter that failed to load or the current novel after typing an address; a
// click that moves the selection is one choice, not two.
class EntryChoice : public QObject {
    Q_OBJECT
public:
    explicit EntryChoice(QAbstractItemView* list);

signals:
    void chosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* list_;
    bool pressMovedSelection_ = false; // the press of the click in progress already made its choice
};
