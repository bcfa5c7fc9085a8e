/*
 * Takes a widget out of what a screen reader is told without changing how it looks on screen.
 * hideFromAccessibility() marks the widget with a dynamic property, and the installed factory
 * answers for marked widgets with an interface that has no role, no text and an invisible state.
 */
#include "companion/views/AccessibleHidden.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace {

const char *const hiddenProperty = "zyAccessibleHidden";

class HiddenInterface : public QAccessibleWidget
{
public:
    explicit HiddenInterface(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::NoRole)
    { }

    QAccessible::State state() const override
    {
        // Starts from the widget's real state, so flags other than these two still hold.
        QAccessible::State hidden = QAccessibleWidget::state();
        hidden.invisible = true;
        hidden.focusable = false;
        return hidden;
    }
    QString text(QAccessible::Text) const override { return QString(); }
};

QAccessibleInterface *hiddenFactory(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget && widget->property(hiddenProperty).toBool())
        return new HiddenInterface(widget);
    // Null passes the object on, so unmarked widgets get their usual interface.
    return nullptr;
}

} // namespace

void hideFromAccessibility(QWidget *widget)
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(hiddenFactory); });
    // The mark has to be set before the query below, which may itself create the interface through
    // the factory.
    widget->setProperty(hiddenProperty, true);
    widget->setAccessibleName(QString());
    // A face made before (a label's text makes one while a screen reader listens) keeps reading
    // the text: it goes, and the next question makes the hidden one.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<HiddenInterface *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

bool isHiddenFromAccessibility(const QWidget *widget)
{
    return widget && widget->property(hiddenProperty).toBool();
}
