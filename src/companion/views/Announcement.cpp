#include "companion/views/Announcement.h"

#include "companion/views/AccessibleRole.h"

#include <QEvent>
#include <QWidget>

namespace {

// Said once, as it shows: a window that hides takes what it said with it, so showing again it
// does not say it again.
class GoesWithTheWindow : public QObject
{
public:
    explicit GoesWithTheWindow(QWidget *said)
        : QObject(said)
        , m_said(said)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == m_said->parentWidget())
            m_said->hide();
        return false;
    }

private:
    QWidget *m_said;
};

} // namespace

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
        window->installEventFilter(new GoesWithTheWindow(said));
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
