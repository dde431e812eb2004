// Reaching the window without a mouse: keys for the pressable labels, and the list panes following
// the keyboard focus so that it never stands in a list that cannot be seen.
#include "window/form1.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

void Form1::ConnectKeyboard() {
    Label6->SetShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    Label7->SetShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    Label8->SetShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    Label4->SetShortcut(QKeySequence(Qt::Key_F1));
    Label11->SetShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    Label6->SetSelectedWhen([this] { return !ShelfInFront() && CatalogueInFront(); });
    Label7->SetSelectedWhen([this] { return !ShelfInFront() && !CatalogueInFront(); });
    Label8->SetSelectedWhen([this] { return ShelfInFront(); });
    List1->installEventFilter(this);
    List3->installEventFilter(this);
    Frame5->installEventFilter(this); // every change of which pane shows moves the catalogue pane
    // Enter where an address is typed, and Enter as well as Space on the button, press 阅读.
    connect(Text2, &QLineEdit::returnPressed, Command2, &QPushButton::click);
    Command2->setAutoDefault(true);
    addressHint_ = Text2->text();
    Text2->installEventFilter(this);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (ReadingEvent(watched, event)) {
        return true;
    }
    if (event->type() == QEvent::FocusIn && watched == Text2 && Text2->text() == addressHint_) {
        // The starting text is a hint: what the reader types or pastes replaces it whole. Selected once
        // the click that brought the focus has placed the cursor.
        QTimer::singleShot(0, Text2, [this] {
            if (Text2->hasFocus() && Text2->text() == addressHint_) {
                Text2->selectAll();
            }
        });
    } else if (event->type() == QEvent::FocusIn) {
        // As a click on the list's tab would, also when the shelf pane covers both lists.
        if (watched == List3 && (ShelfInFront() || !CatalogueInFront())) {
            Label6_Click();
        } else if (watched == List1 && (ShelfInFront() || CatalogueInFront())) {
            Label7_Click();
        }
    } else if (event->type() == QEvent::ZOrderChange && watched == Frame5) {
        PutShelfAway(); // an index open moves the catalogue pane, and shows the chapter list
        // A tab, the Read button or a catalogue pick hid the list that has the focus: the focus
        // goes to the list now shown, or the next keys would work a list nobody sees.
        QWidget* focus = QApplication::focusWidget();
        if (focus == List3 && !CatalogueInFront()) {
            List1->setFocus(Qt::OtherFocusReason);
        } else if (focus == List1 && CatalogueInFront()) {
            List3->setFocus(Qt::OtherFocusReason);
        }
    }
    return QWidget::eventFilter(watched, event);
}
