#pragma once

#include "parsing/folded_text.h"

#include <QFrame>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Finding in the chapter shown: Ctrl+F opens a small bar over the reading pane's top right corner,
// every hit is highlighted, Enter and Shift+Enter (or the two buttons) go to the next and the previous
// one, and Esc closes the bar and hands the focus back to the pane. Letters match whatever their case
// and width, as the shelf's search matches them.
class FindBar : public QFrame {
    Q_OBJECT
public:
    FindBar(QPlainTextEdit* pane, QWidget* window);

    void Open();
    // Opens the bar on a query and selects its hit number `ordinal` (from 0) in the pane, as a search
    // of the shelf does that led to this chapter.
    void OpenAt(const QString& query, int ordinal);
    void Close();
    void FindNext() { Step(+1); }
    void FindPrevious() { Step(-1); }

    QLineEdit* Entry() const { return entry_; }
    int HitCount() const { return static_cast<int>(hits_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Search();
    void Step(int direction);
    void ShowCurrent();
    void Highlight();
    void SelectHitAt(int start, int end);
    void Place();

    QPlainTextEdit* pane_;
    QLineEdit* entry_;
    QPushButton* previous_;
    QPushButton* next_;
    QLabel* count_;
    // The pane's text folded once per text, not once per key typed.
    std::optional<Module1::FoldedText> folded_;
    std::vector<Module1::FoldedText::Hit> hits_;
    int current_ = -1;
};
