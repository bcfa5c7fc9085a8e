#include "companion/views/AccessibleTextEvents.h"

#include <QAccessible>
#include <QPointer>
#include <QWidget>

#include <mutex>

namespace {

QAccessible::UpdateHandler previous = nullptr;
// The object the bus was last told has the keyboard.
QPointer<QObject> announced;

void gate(QAccessibleEvent *event);

// Qt's own way on to the bus (or the handler that was there before).
void forward(QAccessibleEvent *event)
{
    if (previous) {
        previous(event);
        return;
    }
    // Whatever handler holds the event now is put back, this one or one installed after it.
    const QAccessible::UpdateHandler holder = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holder);
}

bool isTextEvent(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
        return true;
    default:
        return false;
    }
}

// Whether the event's object is the announced focus or part of it (a spin box's inner field),
// or holds it (an editable combo box).
bool withTheFocus(QObject *object)
{
    if (!announced || !object)
        return false;
    if (object == announced)
        return true;
    auto *widget = qobject_cast<QWidget *>(object);
    auto *focus = qobject_cast<QWidget *>(announced.data());
    return widget && focus && (focus->isAncestorOf(widget) || widget->isAncestorOf(focus));
}

void gate(QAccessibleEvent *event)
{
    const QAccessible::Event type = event->type();
    if (type == QAccessible::Focus)
        announced = event->object();
    else if (isTextEvent(type) && !withTheFocus(event->object()))
        return;
    // Qt has applied a table's model change to its cells before handing the event on, and Qt
    // 6.4's bridge sends nothing for it: passed on again, Qt would apply it a second time.
    if (type == QAccessible::TableModelChanged)
        return;
    forward(event);
}

} // namespace

void keepTextEventsWithTheFocus()
{
    static std::once_flag once;
    std::call_once(once, [] { previous = QAccessible::installUpdateHandler(gate); });
}
