#include "companion/views/WhileShown.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

WhileShown::WhileShown(QWidget *view, std::function<void()> catchUp)
    : QObject(view)
    , m_view(view)
    , m_catchUp(std::move(catchUp))
{
    view->installEventFilter(this);
    if (view->isVisible())
        start();
}

WhileShown::~WhileShown()
{
    stop();
}

void WhileShown::addFollow(std::function<QMetaObject::Connection()> make)
{
    m_follows.append(std::move(make));
    if (m_following)
        m_connections.append(m_follows.last()());
}

void WhileShown::catchUp()
{
    if (m_catchUp)
        m_catchUp();
    // The new content's size reaches the window through posted layout requests, too late for a
    // window that takes its size now: settle it here.
    // Innermost first, so each layout works from its children's settled sizes.
    const QList<QWidget *> inside = m_view->findChildren<QWidget *>();
    for (auto widget = inside.crbegin(); widget != inside.crend(); ++widget) {
        if ((*widget)->layout())
            (*widget)->layout()->activate();
    }
    if (m_view->layout())
        m_view->layout()->activate();
}

bool WhileShown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // The view hears of its own show before it is painted (and before its window is mapped).
        if (event->type() == QEvent::Show && !m_following) {
            start();
            if (m_catchUp)
                m_catchUp();
        } else if (event->type() == QEvent::Hide) {
            stop();
        }
    }
    return QObject::eventFilter(watched, event);
}

void WhileShown::start()
{
    m_following = true;
    for (const auto &make : std::as_const(m_follows))
        m_connections.append(make());
}

void WhileShown::stop()
{
    m_following = false;
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
}
