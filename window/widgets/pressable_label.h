#pragma once

#include "window/widgets/caption_label.h"

#include <QAccessible>
#include <QKeySequence>

#include <functional>

class QShortcut;

// A caption label that does something when clicked, and that the keyboard and assistive technology
// can press too: it shows to accessibility as a button or a page tab, and a press runs whatever its
// click runs. It never takes the keyboard focus, so the window's tab order stays as it is.
class PressableLabel : public CaptionLabel {
    Q_OBJECT
public:
    // role is QAccessible::Button or QAccessible::PageTab.
    PressableLabel(QAccessible::Role role, QWidget* parent);

    QAccessible::Role AccessibleRole() const { return role_; }
    // Presses the label as a click on it does.
    void Press() { emit clicked(); }

    // A key that presses the label from anywhere in its window.
    void SetShortcut(const QKeySequence& keys);
    QKeySequence Shortcut() const;

    // A page tab reads as selected while its page is the one shown.
    void SetSelectedWhen(std::function<bool()> selected);
    bool Selected() const { return selected_ && selected_(); }
    // Tells accessibility that the tab may have been selected or left.
    void AnnounceSelection();

private:
    QAccessible::Role role_;
    QShortcut* shortcut_ = nullptr;
    std::function<bool()> selected_;
};
