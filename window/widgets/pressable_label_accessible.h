#pragma once

#include <QAccessibleWidget>

class PressableLabel;

// What assistive technology sees of a pressable label: a button or a page tab whose one action
// presses it.
class PressableLabelAccessible : public QAccessibleWidget {
public:
    explicit PressableLabelAccessible(PressableLabel* label);

    static QAccessibleInterface* Factory(const QString& className, QObject* object);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    PressableLabel* label() const;
};
