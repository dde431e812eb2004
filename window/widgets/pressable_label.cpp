#include "window/widgets/pressable_label.h"

#include "window/widgets/pressable_label_accessible.h"

#include <QShortcut>

#include <utility>

PressableLabel::PressableLabel(QAccessible::Role role, QWidget* parent) : CaptionLabel(parent), role_(role) {
    // The factory must be in place before accessibility first asks for this label's interface.
    static const bool factoryInstalled = (QAccessible::installFactory(&PressableLabelAccessible::Factory), true);
    (void)factoryInstalled;
    setFocusPolicy(Qt::NoFocus);
}

void PressableLabel::SetShortcut(const QKeySequence& keys) {
    if (shortcut_ == nullptr) {
        // Parented to the label, the key works wherever the focus stands in the label's window.
        shortcut_ = new QShortcut(this);
        shortcut_->setContext(Qt::WindowShortcut);
        connect(shortcut_, &QShortcut::activated, this, &PressableLabel::Press);
    }
    shortcut_->setKey(keys);
}

QKeySequence PressableLabel::Shortcut() const { return shortcut_ != nullptr ? shortcut_->key() : QKeySequence(); }

void PressableLabel::SetSelectedWhen(std::function<bool()> selected) { selected_ = std::move(selected); }

void PressableLabel::AnnounceSelection() {
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent stateChange(this, changed);
    QAccessible::updateAccessibility(&stateChange);
    // The desktop's accessibility bridge passes a tab's selected state on only with a selection event.
    QAccessibleEvent selection(this, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}
