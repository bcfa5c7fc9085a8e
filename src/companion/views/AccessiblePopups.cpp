/*
 * Replaces Qt's interface for the application object with one that appends the visible popup
 * windows to the children Qt already reports. Indices below Qt's own child count keep Qt's
 * meaning. The popup list is rebuilt on each call, so a count, a child and an index agree only
 * while no popup opens or closes between the calls.
 */
#include "companion/views/AccessiblePopups.h"

#include <QAccessibleObject>
#include <QGuiApplication>
#include <QWindow>

#include <mutex>

namespace {

// The application under its display name, with its open popups as children after its windows.
class ApplicationWithPopups : public QAccessibleApplication
{
public:
    // The name a user reads (the display name, "ZU!"), not the one the folders are made from.
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && !QGuiApplication::applicationDisplayName().isEmpty())
            return QGuiApplication::applicationDisplayName();
        return QAccessibleApplication::text(kind);
    }

    int childCount() const override { return QAccessibleApplication::childCount() + int(popups().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows)
            return QAccessibleApplication::child(index);
        const QList<QAccessibleInterface *> open = popups();
        // With two windows and one popup, index 2 gives the popup and index 3 gives null.
        return index - windows < open.size() ? open.at(index - windows) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int window = QAccessibleApplication::indexOfChild(child);
        if (window >= 0)
            return window;
        const qsizetype popup = popups().indexOf(child);
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + int(popup);
    }

private:
    static QList<QAccessibleInterface *> popups()
    {
        QList<QAccessibleInterface *> open;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() != Qt::Popup || !window->isVisible())
                continue;
            QAccessibleInterface *root = window->accessibleRoot();
            // An interface without a live object is left out, so child() cannot hand it on as a
            // popup.
            if (root && root->object())
                open << root;
        }
        return open;
    }
};

QAccessibleInterface *applicationFactory(const QString &, QObject *object)
{
    // Qt asks a factory about other objects too; null sends it on to the next factory.
    if (object && object == qApp)
        return new ApplicationWithPopups;
    return nullptr;
}

} // namespace

void exposePopupsToAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(applicationFactory); });
}
