#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QString>
#include <QTest>
#include <QWidget>

// What a user does to a control: a click with the pointer, or a screen reader's press or toggle
// action through the accessibility interface. False when the control offers no such action.
inline bool actOn(QWidget *widget, const QString &how)
{
    if (how == QLatin1String("click")) {
        QTest::mouseClick(widget, Qt::LeftButton);
        return true;
    }
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    QAccessibleActionInterface *actions = face ? face->actionInterface() : nullptr;
    if (!actions)
        return false;
    const QString action = how == QLatin1String("press") ? QAccessibleActionInterface::pressAction()
                                                         : QAccessibleActionInterface::toggleAction();
    if (!actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

// The role and checked state a screen reader reads off a control.
inline QAccessible::Role accessibleRole(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->role() : QAccessible::NoRole;
}

inline bool accessiblyChecked(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face && face->state().checked;
}
