#include "companion/views/AccessibleEvents.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <mutex>

namespace {

// Set on a widget once it has shown (or hidden after showing) while the bus was listening.
constexpr char seenProperty[] = "_zy_readerSaw";
// Set on a widget by its show event and cleared by its hide event. A widget shows its children
// before it has its own show event: while it is visible without the mark, its show is under way.
constexpr char shownProperty[] = "_zy_shown";

// The handler that was there before this one (none: Qt's bridge).
QAccessible::UpdateHandler g_next = nullptr;
// The object the bus was last told has the keyboard.
QPointer<QObject> g_announced;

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

bool isChange(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::ValueChanged:
    case QAccessible::StateChanged:
        return true;
    default:
        return isTextEvent(type);
    }
}

// --- Rule 1: unseen changes stay quiet.

// What a reader speaks as it shows, whatever shows it.
bool saidAsItShows(QAccessibleEvent *event)
{
    QAccessibleInterface *face = event->accessibleInterface();
    if (!face)
        return false;
    const QAccessible::Role role = face->role();
    return role == QAccessible::Notification || role == QAccessible::AlertMessage || role == QAccessible::ToolTip;
}

// Whether the widget shows or hides only as part of an ancestor that shows or hides: the
// ancestor's own event is the one a reader needs.
bool partOfALargerChange(QWidget *widget, QAccessible::Event type)
{
    QWidget *parent = widget->parentWidget();
    if (!parent || widget->isWindow())
        return false;
    if (type == QAccessible::ObjectHide)
        return !parent->isVisible();
    for (QWidget *above = parent; above; above = above->isWindow() ? nullptr : above->parentWidget()) {
        if (above->isVisible() && !above->property(shownProperty).toBool())
            return true;
    }
    return false;
}

// True when the event is kept off the bus.
bool unseenChange(QAccessibleEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(event->object());
    if (!widget)
        return false;
    const QAccessible::Event type = event->type();
    if (type == QAccessible::ObjectShow || type == QAccessible::ObjectHide) {
        if (!widget->property(seenProperty).toBool())
            widget->setProperty(seenProperty, true);
        return partOfALargerChange(widget, type) && !saidAsItShows(event);
    }
    return isChange(type) && !widget->isVisible() && !widget->property(seenProperty).toBool();
}

// --- Rule 2: a text's events go with the focus.

// Whether the object is the announced focus or part of it (a spin box's inner field), or holds
// it (an editable combo box).
bool withTheFocus(QObject *object)
{
    if (!g_announced || !object)
        return false;
    if (object == g_announced)
        return true;
    auto *widget = qobject_cast<QWidget *>(object);
    auto *focus = qobject_cast<QWidget *>(g_announced.data());
    return widget && focus && (focus->isAncestorOf(widget) || widget->isAncestorOf(focus));
}

// True when the event is kept off the bus; a focus event is noted as it goes.
bool textAwayFromTheFocus(QAccessibleEvent *event)
{
    const QAccessible::Event type = event->type();
    if (type == QAccessible::Focus)
        g_announced = event->object();
    return isTextEvent(type) && !withTheFocus(event->object());
}

// --- The handler.

void update(QAccessibleEvent *event)
{
    if (unseenChange(event))
        return;
    if (textAwayFromTheFocus(event))
        return;
    // Qt has applied a table's model change to its cells before handing the event on, and Qt
    // 6.4's bridge sends nothing for it: passed on again, Qt would apply it a second time.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    // What is left goes where it went before: to the handler that was there, or, with no handler
    // in place, to Qt's bridge to the bus. Whatever handler holds the event now is put back.
    if (g_next) {
        g_next(event);
        return;
    }
    const QAccessible::UpdateHandler holder = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holder);
}

// Keeps the show marks, whether or not a reader listens.
class ShowMarks : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
            const bool shown = type == QEvent::Show;
            if (watched->property(shownProperty).toBool() != shown)
                watched->setProperty(shownProperty, shown);
        }
        return false;
    }
};

} // namespace

void filterAccessibleEvents()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qApp->installEventFilter(new ShowMarks(qApp));
        g_next = QAccessible::installUpdateHandler(update);
    });
}
