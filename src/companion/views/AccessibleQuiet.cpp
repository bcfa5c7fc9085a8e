#include "companion/views/AccessibleQuiet.h"

#include <QAccessible>
#include <QWidget>

#include <mutex>

namespace {

// Set on a widget once it has shown (or hidden after showing) while the bus was listening.
constexpr char seenProperty[] = "_zy_readerSaw";

QAccessible::UpdateHandler g_next = nullptr;

bool isChange(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::StateChanged:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextCaretMoved:
    case QAccessible::TextSelectionChanged:
        return true;
    default:
        return false;
    }
}

void update(QAccessibleEvent *event)
{
    if (auto *widget = qobject_cast<QWidget *>(event->object())) {
        const QAccessible::Event type = event->type();
        if (type == QAccessible::ObjectShow || type == QAccessible::ObjectHide) {
            if (!widget->property(seenProperty).toBool())
                widget->setProperty(seenProperty, true);
        } else if (isChange(type) && !widget->isVisible() && !widget->property(seenProperty).toBool()) {
            return;
        }
    }
    // What is left goes where it went before: with no handler of Zy's in place, Qt hands the
    // event to its bridge to the bus.
    QAccessible::installUpdateHandler(g_next);
    QAccessible::updateAccessibility(event);
    g_next = QAccessible::installUpdateHandler(update);
}

} // namespace

void keepUnseenChangesQuiet()
{
    static std::once_flag once;
    std::call_once(once, [] { g_next = QAccessible::installUpdateHandler(update); });
}
