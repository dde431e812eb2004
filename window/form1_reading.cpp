// Reading comfort: the pane's text size, night colours and tidy paragraphs, all kept, and moving
// through the book chapter by chapter from the keyboard.
#include "window/form1.h"

#include "parsing/chapter_paragraphs.h"
#include "window/list_entries.h"
#include "window/text_conversion.h"
#include "window/widgets/cut_title_tips.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Light grey on near-black, and white on a dark blue for the selected row: about 14:1 and 9.8:1, both
// above the 7:1 that long reading asks for.
const QColor NightText(0xE0, 0xE0, 0xE0);
const QColor NightBase(0x12, 0x12, 0x12);
const QColor NightHighlight(0x2A, 0x44, 0x6E);
const QColor NightHighlightedText(0xFF, 0xFF, 0xFF);

// The size is held as an int in tenths, so 105 is 10.5 points and a step of 10 is one point.
constexpr int UsualTextSize = 105; // tenths of a point

// The action is added to the window itself, so its shortcut works without any menu open and
// whichever child has the focus. The window is also its parent and deletes it.
QAction* WindowAction(QWidget* window, const QString& text, const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

// Works on its own copy of the palette and replaces six roles in all colour groups; the caller's
// day palette stays as it was.
QPalette NightPalette(QPalette palette) {
    for (const auto& [role, colour] :
         {std::pair{QPalette::Base, NightBase}, std::pair{QPalette::Window, NightBase},
          std::pair{QPalette::Text, NightText}, std::pair{QPalette::WindowText, NightText},
          std::pair{QPalette::Highlight, NightHighlight}, std::pair{QPalette::HighlightedText, NightHighlightedText}}) {
        palette.setColor(role, colour);
    }
    return palette;
}

} // namespace

void Form1::ConnectReading() {
    // The pane shows the chapter; selecting and copying work, typing into it does not.
    Text4->setReadOnly(true);
    // Set after setReadOnly, which chooses interaction flags of its own and would drop the
    // keyboard selection again.
    Text4->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    for (QWidget* pane : std::initializer_list<QWidget*>{Text4, List1, List3}) {
        // Recorded before ApplyNightMode first runs below; taken later, a night palette could be
        // stored as the day one.
        dayPalettes_.push_back({pane, pane->palette()});
    }

    biggerText_ = WindowAction(this, QStringLiteral("放大文字"),
                               {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    smallerText_ = WindowAction(this, QStringLiteral("缩小文字"), {QKeySequence(QKeySequence::ZoomOut)});
    usualText_ = WindowAction(this, QStringLiteral("文字恢复原大小"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    nextChapter_ = WindowAction(this, QStringLiteral("下一章"), {QKeySequence(Qt::CTRL | Qt::Key_Right)});
    previousChapter_ = WindowAction(this, QStringLiteral("上一章"), {QKeySequence(Qt::CTRL | Qt::Key_Left)});
    nightMode_ = WindowAction(this, QStringLiteral("夜间模式"), {QKeySequence(Qt::CTRL | Qt::Key_N)});
    tidyParagraphs_ = WindowAction(this, QStringLiteral("整理段落"), {});
    nightMode_->setCheckable(true);
    // The stored choices are set before toggled is connected, so restoring them neither writes
    // them back nor redraws the pane. ApplyNightMode at the end therefore has to be called by
    // hand.
    nightMode_->setChecked(settings_.Flag(Setting::ReadingNightMode));
    tidyParagraphs_->setCheckable(true);
    tidyParagraphs_->setChecked(settings_.Flag(Setting::ReadingTidyParagraphs));
    connect(biggerText_, &QAction::triggered, this, [this] { SetTextSize(TextSize() + 10); });
    connect(smallerText_, &QAction::triggered, this, [this] { SetTextSize(TextSize() - 10); });
    connect(usualText_, &QAction::triggered, this, [this] { SetTextSize(UsualTextSize); });
    connect(nextChapter_, &QAction::triggered, this, [this] { StepChapter(1); });
    connect(previousChapter_, &QAction::triggered, this, [this] { StepChapter(-1); });
    connect(nightMode_, &QAction::toggled, this, [this](bool on) {
        Keep(Setting::ReadingNightMode, on);
        ApplyNightMode();
    });
    connect(tidyParagraphs_, &QAction::toggled, this, [this](bool on) {
        Keep(Setting::ReadingTidyParagraphs, on);
        ShowShownChapter();
    });

    Text4->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Text4, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = Text4->createStandardContextMenu(at);
        // popup returns at once, so the menu must outlive this handler and deletes itself on
        // closing. The shared actions belong to the window and survive it.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        menu->addActions({previousChapter_, nextChapter_});
        menu->addSeparator();
        menu->addActions({biggerText_, smallerText_, usualText_});
        menu->addSeparator();
        menu->addActions({nightMode_, tidyParagraphs_});
        menu->popup(Text4->viewport()->mapToGlobal(at));
    });

    // ReadingEvent looks for key presses on the pane but for wheel turns on its viewport, so both
    // are filtered.
    Text4->installEventFilter(this);
    Text4->viewport()->installEventFilter(this);
    List1->setItemDelegate(new CutTitleTips(List1));
    List3->setItemDelegate(new CutTitleTips(List3));

    ShowTextSize();
    ApplyNightMode();
}

int Form1::TextSize() const { return settings_.Number(Setting::ReadingTextSize); }

// Compares the size read back after Set, not the one asked for: at the end of the range nothing
// changes, so nothing is kept or redrawn. From 105, one step up gives 115, shown as 11.5 points.
void Form1::SetTextSize(int tenths) {
    const int before = TextSize();
    settings_.Set(Setting::ReadingTextSize, tenths); // brought into the setting's range
    if (TextSize() != before) {
        // Passes on the size as the setting holds it; Keep would hand over the value before it was
        // brought into range.
        seams_.keepSetting(Setting::ReadingTextSize, TextSize());
        ShowTextSize();
    }
}

void Form1::ShowTextSize() {
    QFont font = Text4->font();
    // Divided by 10.0, since an integer division would turn 105 into 10 points.
    font.setPointSizeF(TextSize() / 10.0);
    Text4->setFont(font);
}

void Form1::Keep(Setting key, const QVariant& value) {
    settings_.Set(key, value);
    seams_.keepSetting(key, value);
}

void Form1::ApplyNightMode() {
    // Night colours are derived from the recorded day palette each time, not from the current one,
    // so switching back restores the day colours exactly.
    for (const auto& [pane, day] : dayPalettes_) {
        pane->setPalette(settings_.Flag(Setting::ReadingNightMode) ? NightPalette(day) : day);
    }
}

void Form1::StepChapter(int by) {
    // With nothing selected the index is -1: a step forward opens row 0, a step back gives -2 and
    // is refused below. In a list of 10, a step on from row 9 gives 10 and is refused too.
    const int row = SelectedIndex(List1) < 0 && by > 0 ? 0 : SelectedIndex(List1) + by;
    if (row >= 0 && row < List1->count() && row != SelectedIndex(List1)) {
        List1->setCurrentRow(row); // as a click on the row: the row is selected and the chapter opens
    }
}

void Form1::ShowChapter(const QString& title, const std::u16string& text, const QString& notice) {
    // The text is stored untidied, so switching the tidy setting can redraw the chapter either way
    // without fetching it again.
    shownChapter_ = {title, text, notice};
    ShowShownChapter();
}

void Form1::ShowShownChapter() {
    // The test is isNull, not isEmpty: only a reset shownChapter_ counts as no chapter, while an
    // empty but non-null title would still be drawn.
    if (shownChapter_.title.isNull()) {
        return; // the help text, or a failure: nothing to tidy
    }
    const std::u16string heading = u"\r\n" + ToText(shownChapter_.title) + u"\r\n";
    const std::u16string& text = shownChapter_.text;
    const QString notice = shownChapter_.notice.isEmpty() ? QString() : shownChapter_.notice + QStringLiteral("\r\n");
    // Text that does not begin with the heading is shown as it came, even with tidying on, because
    // the cut below relies on that prefix.
    if (!settings_.Flag(Setting::ReadingTidyParagraphs) || !std::u16string_view(text).starts_with(heading)) {
        Text4->setPlainText(notice + ToQString(text));
        return;
    }
    // Only the text after the heading is tidied; the extra line break leaves a blank line under
    // the title.
    Text4->setPlainText(notice + ToQString(heading + u"\r\n" +
                                           Module1::TidyParagraphs(std::u16string_view(text).substr(heading.size()))));
}

bool Form1::ReadingEvent(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched == Text4->viewport()) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // Only the sign counts, so one event changes the size by one point however far the
            // wheel turned. A zero delta changes nothing but is still reported as handled.
            const int steps = wheel->angleDelta().y();
            if (steps != 0) {
                SetTextSize(TextSize() + (steps > 0 ? 10 : -10));
            }
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && watched == Text4) {
        // Reading on with the key that turns the page, once the chapter's last page is shown.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QScrollBar* scroll = Text4->verticalScrollBar();
        // A chapter that fits the pane has value and maximum both 0, so the first press moves on.
        // The selection test matters because StepChapter would otherwise open row 0 from the help
        // text. On the last chapter the key is used up without effect.
        if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_PageDown) && key->modifiers() == Qt::NoModifier &&
            scroll->value() == scroll->maximum() && SelectedIndex(List1) >= 0) {
            StepChapter(1);
            return true;
        }
    }
    return false;
}
