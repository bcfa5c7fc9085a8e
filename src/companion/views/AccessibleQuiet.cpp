#include "companion/views/AccessibleQuiet.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <mutex>

namespace {

// Set on a widget once it has shown (or hidden after showing) while the bus was listening.
constexpr char seenProperty[] = "_zy_readerSaw";
// Set on a widget by its show event and cleared by its hide event. A widget shows its children
// before it has its own show event: while it is visible without the mark, its show is under way.
constexpr char shownProperty[] = "_zy_shown";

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

void update(QAccessibleEvent *event)
{
    if (auto *widget = qobject_cast<QWidget *>(event->object())) {
        const QAccessible::Event type = event->type();
        if (type == QAccessible::ObjectShow || type == QAccessible::ObjectHide) {
            if (!widget->property(seenProperty).toBool())
                widget->setProperty(seenProperty, true);
            if (partOfALargerChange(widget, type) && !saidAsItShows(event))
                return;
        } else if (isChange(type) && !widget->isVisible() && !widget->property(seenProperty).toBool()) {
            return;
        }
    }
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

void keepUnseenChangesQuiet()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qApp->installEventFilter(new ShowMarks(qApp));
        g_next = QAccessible::installUpdateHandler(update);
    });
}
