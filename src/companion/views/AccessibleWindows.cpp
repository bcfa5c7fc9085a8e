#include "companion/views/AccessibleWindows.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QWidget>

#include <mutex>

namespace {

// Reached only for a class no more specific interface claimed before "QWidget" or "QFrame" in
// its ancestry: the cards' and bubbles' notifications, buttons, labels and dialogs keep theirs.
QAccessibleInterface *windowFactory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String("QWidget") && widget->isWindow()) {
        const Qt::WindowType type = widget->windowType();
        if (type == Qt::Window || type == Qt::Tool)
            return new QAccessibleWidget(widget, QAccessible::Window);
        if (type == Qt::Dialog)
            return new QAccessibleWidget(widget, QAccessible::Dialog);
        return nullptr;
    }
    if (className == QLatin1String("QFrame") && !widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void exposeWindowsToAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(windowFactory); });
}
