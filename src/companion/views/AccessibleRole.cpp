#include "companion/views/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace {

const char *const roleProperty = "zyAccessibleRole";

QAccessibleInterface *roleFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    bool given = false;
    const int role = widget->property(roleProperty).toInt(&given);
    return given ? new QAccessibleWidget(widget, QAccessible::Role(role)) : nullptr;
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(roleFactory); });
    widget->setProperty(roleProperty, int(role));
    // An interface made before (setting a name makes one) keeps its role: it goes, and the next
    // query makes one with the new role.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}
