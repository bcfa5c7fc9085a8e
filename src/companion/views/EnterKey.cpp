#include "companion/views/EnterKey.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace EnterKey {

bool is(const QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    return enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

namespace {

bool press(QWidget *within, QKeyEvent *event, bool choices)
{
    if (!within || !is(event))
        return false;
    // The window's focus: a container's own record of it may be left from before.
    auto *button = qobject_cast<QAbstractButton *>(within->window()->focusWidget());
    if (!button || !(button == within || within->isAncestorOf(button)) || !button->isVisible() || !button->isEnabled())
        return false;
    // A choice is checkable: it stands for a state, not an action.
    if (!choices && button->isCheckable())
        return false;
    event->accept();
    // Held down, the key repeats: one press answers once, as a held Space does.
    if (!event->isAutoRepeat())
        button->click();
    return true;
}

} // namespace

bool pressFocusedButton(QWidget *within, QKeyEvent *event)
{
    return press(within, event, true);
}

bool pressFocusedPushButton(QWidget *within, QKeyEvent *event)
{
    return press(within, event, false);
}

} // namespace EnterKey
