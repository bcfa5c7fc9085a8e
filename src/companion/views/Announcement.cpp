#include "companion/views/Announcement.h"

#include "companion/views/AccessibleRole.h"

#include <QWidget>

namespace Announcement {

void say(QWidget *near, const QString &text)
{
    if (!near || text.isEmpty())
        return;
    // One per window, a point of no size at its corner that paints nothing: only its showing
    // matters.
    QWidget *window = near->window();
    auto *said = window->findChild<QWidget *>(QStringLiteral("zyAnnouncement"), Qt::FindDirectChildrenOnly);
    if (!said) {
        said = new QWidget(window);
        said->setObjectName(QStringLiteral("zyAnnouncement"));
        said->setAttribute(Qt::WA_TransparentForMouseEvents);
        said->setFocusPolicy(Qt::NoFocus);
        said->setGeometry(0, 0, 1, 1);
        setAccessibleRole(said, QAccessible::Notification);
    }
    said->hide();
    said->setAccessibleName(text);
    if (window->isVisible())
        said->show();
}

void withdraw(QWidget *near, const QString &text)
{
    if (!near || text.isEmpty())
        return;
    auto *said = near->window()->findChild<QWidget *>(QStringLiteral("zyAnnouncement"), Qt::FindDirectChildrenOnly);
    if (said && !said->isHidden() && said->accessibleName() == text)
        said->hide();
}

} // namespace Announcement
