/*
 * Presents a PressableLabel to assistive technology. Name, shortcut and selected state are read
 * from the label at each query, so no copy here can go stale, and the press action leads back to
 * the label's own Press.
 */
#include "window/widgets/pressable_label_accessible.h"

#include "window/widgets/pressable_label.h"

#include <QMetaObject>

PressableLabelAccessible::PressableLabelAccessible(PressableLabel* label)
    : QAccessibleWidget(label, label->AccessibleRole()) {}

QAccessibleInterface* PressableLabelAccessible::Factory(const QString&, QObject* object) {
    if (auto* label = qobject_cast<PressableLabel*>(object)) {
        return new PressableLabelAccessible(label);
    }
    // Null lets Qt go on to other factories for this object.
    return nullptr;
}

// The cast holds because the constructor accepts only a PressableLabel.
PressableLabel* PressableLabelAccessible::label() const { return static_cast<PressableLabel*>(widget()); }

QString PressableLabelAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return label()->accessibleName().isEmpty() ? label()->Caption() : label()->accessibleName();
    case QAccessible::Accelerator:
        return label()->Shortcut().toString(QKeySequence::NativeText);
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State PressableLabelAccessible::state() const {
    QAccessible::State s = QAccessibleWidget::state();
    // A button keeps the base state, even if a selected test was set on it.
    if (role() == QAccessible::PageTab) {
        s.selectable = true;
        s.selected = label()->Selected();
    }
    return s;
}

// Replaces the base class's list, so press is the one action offered.
QStringList PressableLabelAccessible::actionNames() const { return {pressAction()}; }

// Qt drops the queued press if the label is destroyed before it runs.
void PressableLabelAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction()) {
        return;
    }
    // Queued, as a push button's press is: a handler may wait inside the event pump or show a
    // message box, and the assistive technology's call must not wait for it.
    QMetaObject::invokeMethod(label(), &PressableLabel::Press, Qt::QueuedConnection);
}

QStringList PressableLabelAccessible::keyBindingsForAction(const QString& actionName) const {
    const QKeySequence keys = label()->Shortcut();
    // A label without a shortcut returns an empty key sequence, reported as no bindings.
    if (actionName != pressAction() || keys.isEmpty()) {
        return {};
    }
    return {keys.toString(QKeySequence::NativeText)};
}
