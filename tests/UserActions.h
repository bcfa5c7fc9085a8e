#pragma once

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QString>
#include <QTest>
#include <QWidget>

#include <functional>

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

// The controls under `face` a user reaches, in the accessible tree's order (the same list on
// every fresh copy of a screen): the ones `wanted` picks among the visible, enabled ones. A
// list's rows, a combo box's and a spin box's parts are their own business: not walked.
inline void reachableControls(QAccessibleInterface *face, const std::function<bool(QAccessibleInterface *)> &wanted,
    QList<QAccessibleInterface *> &found)
{
    if (!face || !face->isValid())
        return;
    const QAccessible::State state = face->state();
    if (state.invisible)
        return;
    if (!state.disabled && wanted(face))
        found << face;
    const QAccessible::Role role = face->role();
    if (role == QAccessible::List || role == QAccessible::ComboBox || role == QAccessible::SpinBox)
        return;
    for (int i = 0; i < face->childCount(); ++i)
        reachableControls(face->child(i), wanted, found);
}
