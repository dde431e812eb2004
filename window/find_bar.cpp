/*
 * Runs the find bar over the reading pane and keeps its hits in step with the pane's text. A
 * change of the query, or of the text while the bar shows, leads to Search, which folds the text
 * if no folded copy is held, refills the hits, marks them and picks one as current. Stepping and
 * opening at an ordinal then only move the current index, and ShowCurrent selects that hit and
 * writes the count. Hits are offsets into the pane's text, so the folded copy is dropped whenever
 * that text changes.
 */
#include "window/find_bar.h"

#include "window/text_conversion.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextBlock>

// The bar is made a sibling of the pane, not its child, so that the pane's geometry and the bar's
// own position in Place share one coordinate system.
FindBar::FindBar(QPlainTextEdit* pane, QWidget* window)
    : QFrame(pane->parentWidget()), pane_(pane), entry_(new QLineEdit(this)),
      previous_(new QPushButton(QStringLiteral("上一个"), this)),
      next_(new QPushButton(QStringLiteral("下一个"), this)), count_(new QLabel(this)) {
    setObjectName(QStringLiteral("FindBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setAccessibleName(QStringLiteral("查找"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    auto* label = new QLabel(QStringLiteral("查找："), this);
    label->setBuddy(entry_);
    layout->addWidget(label);
    entry_->setObjectName(QStringLiteral("FindEntry"));
    entry_->setAccessibleName(QStringLiteral("查找的文字"));
    entry_->setMinimumWidth(180);
    layout->addWidget(entry_);
    // Wide enough for any count, so that the bar keeps its size as the count changes.
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("第 00000/00000 处")));
    count_->setAlignment(Qt::AlignCenter);
    layout->addWidget(count_);
    previous_->setObjectName(QStringLiteral("FindPrevious"));
    previous_->setAccessibleName(QStringLiteral("上一个"));
    next_->setObjectName(QStringLiteral("FindNext"));
    next_->setAccessibleName(QStringLiteral("下一个"));
    layout->addWidget(previous_);
    layout->addWidget(next_);
    hide();

    connect(entry_, &QLineEdit::textChanged, this, &FindBar::Search);
    connect(previous_, &QPushButton::clicked, this, &FindBar::FindPrevious);
    connect(next_, &QPushButton::clicked, this, &FindBar::FindNext);
    // A new chapter is a new text to find in; the bar stays open on it.
    connect(pane_, &QPlainTextEdit::textChanged, this, [this] {
        folded_.reset();
        if (isVisible()) {
            Search();
        }
    });
    // The shortcut belongs to the window, not to the bar, so it works while the bar is hidden and
    // wherever in the window the focus is.
    auto* open = new QShortcut(QKeySequence::Find, window);
    open->setContext(Qt::WindowShortcut);
    connect(open, &QShortcut::activated, this, &FindBar::Open);
    entry_->installEventFilter(this);
    previous_->installEventFilter(this);
    next_->installEventFilter(this);
    pane_->installEventFilter(this);
}

void FindBar::Open() {
    Place();
    show();
    raise();
    entry_->setFocus(Qt::ShortcutFocusReason);
    entry_->selectAll();
    Search();
}

void FindBar::OpenAt(const QString& query, int ordinal) {
    {
        const QSignalBlocker quiet(entry_); // one search, below, not one per change
        entry_->setText(query);
    }
    Open();
    // Open has already searched and chosen a hit by the reading place; an ordinal outside the
    // hits, such as 3 when there are three, leaves that choice standing.
    if (ordinal >= 0 && ordinal < HitCount()) {
        current_ = ordinal;
        ShowCurrent();
    }
}

// Only the marks go; the hits and the folded text stay, and the next Open searches again.
void FindBar::Close() {
    hide();
    pane_->setExtraSelections({});
    pane_->setFocus(Qt::OtherFocusReason);
}

void FindBar::Place() {
    // Over the pane's top right corner, clear of its scroll bar.
    adjustSize();
    const QRect pane = pane_->geometry();
    const int scrollBar = pane_->verticalScrollBar()->isVisible() ? pane_->verticalScrollBar()->width() : 0;
    // The left edge of the pane is the limit: with a pane from 0 to 199, no scroll bar and a bar
    // 300 wide, the sum gives -105 and the bar is put at 0.
    move(std::max(pane.left(), pane.right() - scrollBar - width() - 4), pane.top() + 4);
}

void FindBar::Search() {
    if (!folded_) {
        folded_.emplace(TextView(pane_->toPlainText()));
    }
    hits_ = folded_->FindAll(TextView(entry_->text()));
    current_ = -1;
    Highlight();
    if (!hits_.empty()) {
        // The first hit at or after the place being read, as a reader searching from here expects.
        const int from = pane_->cursorForPosition(QPoint(0, 0)).position();
        // Hit 0 stands when no hit lies further on, so the search wraps to the top. With hits at
        // 10, 50 and 90, reading from 60 picks the third and reading from 100 the first.
        current_ = 0;
        for (std::size_t i = 0; i < hits_.size(); ++i) {
            if (static_cast<int>(hits_[i].start) >= from) {
                current_ = static_cast<int>(i);
                break;
            }
        }
        ShowCurrent();
    } else {
        // An empty query leaves the count blank, as nothing was looked for.
        count_->setText(entry_->text().isEmpty() ? QString() : QStringLiteral("没有找到"));
    }
}

void FindBar::Step(int direction) {
    if (hits_.empty()) {
        return;
    }
    const int n = static_cast<int>(hits_.size());
    // Adding n keeps the left side of % from going negative, which in C++ would give a negative
    // index. With five hits, forward from 4 gives 10 % 5 = 0 and back from 0 gives 4 % 5 = 4. With
    // no current hit, forward starts at the first and back at the last.
    current_ = ((current_ < 0 ? (direction > 0 ? -1 : 0) : current_) + direction + n) % n;
    ShowCurrent();
}

// Needs current_ to be a valid index into hits_; callers check for that first. The count shown
// starts at 1.
void FindBar::ShowCurrent() {
    const Module1::FoldedText::Hit& hit = hits_[static_cast<std::size_t>(current_)];
    SelectHitAt(static_cast<int>(hit.start), static_cast<int>(hit.end));
    count_->setText(QStringLiteral("第 %1/%2 处").arg(current_ + 1).arg(hits_.size()));
}

// Offsets into the plain text serve as document positions because a paragraph break takes one
// character in both. The hit becomes the pane's own selection, replacing whatever the reader had
// selected.
void FindBar::SelectHitAt(int start, int end) {
    QTextCursor cursor(pane_->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    pane_->setTextCursor(cursor);
    pane_->ensureCursorVisible();
}

// The new list replaces the old one, so an empty hits_ also clears earlier marks. Extra selections
// leave the document alone, so marking does not set off textChanged and another search. Both
// colours are set, so a mark looks the same whatever the pane's palette.
void FindBar::Highlight() {
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(static_cast<qsizetype>(hits_.size()));
    QTextCharFormat format;
    format.setBackground(QColor(255, 214, 0));
    format.setForeground(Qt::black);
    for (const Module1::FoldedText::Hit& hit : hits_) {
        QTextCursor cursor(pane_->document());
        cursor.setPosition(static_cast<int>(hit.start));
        cursor.setPosition(static_cast<int>(hit.end), QTextCursor::KeepAnchor);
        marks.append({cursor, format});
    }
    pane_->setExtraSelections(marks);
}

// Pane events are only observed, to keep the bar in its corner, and always go on to the pane. Keys
// are taken from the entry and the two buttons.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pane_) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            if (isVisible()) {
                Place();
            }
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
        if (watched == entry_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            Step(key->modifiers() & Qt::ShiftModifier ? -1 : +1);
            return true;
        }
    }
    return false;
}
