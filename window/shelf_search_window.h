#pragma once

#include "shelf/kept_text_search.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// Searching the kept chapter texts of one book or of the whole shelf (Ctrl+Shift+F). Results come in
// while the search runs, a few chapters a turn of the event loop, as "书名 · 第N章 标题 · …前后文…"
// with the hit marked; a click or Enter on one opens its chapter at the hit.
class ShelfSearchWindow : public QWidget {
    Q_OBJECT
public:
    using OpenHit = std::function<void(const Shelf::KeptTextHit& hit, const QString& query)>;

    ShelfSearchWindow(Shelf::Store& store, OpenHit open, QWidget* parent);

    // Shows the window; with a book, offers to search that book alone, and does so.
    void Start(std::optional<Shelf::BookId> book, const QString& bookTitle);
    void Search();
    bool Running() const { return search_ != nullptr; }
    // How far the index is built over texts kept before it existed; hidden once it is complete.
    void ShowIndexing(std::int64_t indexed, std::int64_t total);

    QLineEdit* Entry() const { return entry_; }
    QListWidget* Results() const { return results_; }
    QLabel* Status() const { return status_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Continue();
    void Finish();
    void Open(QListWidgetItem* item);

    Shelf::Store& store_;
    OpenHit open_;
    QLineEdit* entry_;
    QComboBox* scope_;
    QPushButton* go_;
    QListWidget* results_;
    QLabel* status_;
    QLabel* indexing_;
    std::optional<Shelf::BookId> book_;
    std::unique_ptr<Shelf::KeptTextSearch> search_;
    QString query_;
    std::vector<Shelf::KeptTextHit> hits_; // what each row of the results opens
    QTimer turn_;
    bool indexRebuilt_ = false;
};
