#include "companion/views/EyesOverlay.h"

#include "companion/views/AccessibleHidden.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

EyesOverlay::EyesOverlay(QWidget *eyes, const QMarginsF &room)
    : QWidget(nullptr)
    , m_eyes(eyes)
    , m_room(room)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hideFromAccessibility(this);
    eyes->installEventFilter(this);
    // The overlay lives in the eyes' parent, so it has to be told when the eyes go.
    connect(eyes, &QObject::destroyed, this, &QObject::deleteLater);
    adopt();
}

QRectF EyesOverlay::eyesRect() const
{
    if (!m_eyes)
        return {};
    if (parentWidget() == m_eyes)
        return QRectF(m_eyes->rect());
    return QRectF(QRectF(m_eyes->geometry()).topLeft() - QPointF(pos()), QSizeF(m_eyes->size()));
}

void EyesOverlay::paintEvent(QPaintEvent *)
{
    if (!m_eyes)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintOverlay(painter, eyesRect());
}

bool EyesOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_eyes) {
        switch (event->type()) {
        case QEvent::ParentChange:
            adopt();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EyesOverlay::adopt()
{
    // Eyes without a parent get the overlay as a child, clipped to their frame: better a
    // trimmed hat than none.
    QWidget *home = m_eyes->parentWidget() ? m_eyes->parentWidget() : m_eyes.data();
    if (parentWidget() != home)
        setParent(home);
    follow();
}

void EyesOverlay::follow()
{
    if (!m_eyes)
        return;
    if (parentWidget() == m_eyes) {
        setGeometry(m_eyes->rect());
    } else {
        const QRect frame = m_eyes->geometry();
        const qreal w = frame.width();
        const qreal h = frame.height();
        const int left = int(std::ceil(m_room.left() * w));
        const int top = int(std::ceil(m_room.top() * h));
        const int right = int(std::ceil(m_room.right() * w));
        const int bottom = int(std::ceil(m_room.bottom() * h));
        setGeometry(frame.adjusted(-left, -top, right, bottom));
    }
    // Shown unless the eyes were hidden on purpose; a child of a hidden parent shows with it.
    const bool hiddenOnPurpose = m_eyes->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_eyes->isHidden();
    setVisible(!hiddenOnPurpose);
    stackAboveEyes();
}

void EyesOverlay::stackAboveEyes()
{
    // Right above the eyes rather than on top of everything: what the parent keeps above them
    // (a card's rim, a popup) stays above the overlay too.
    if (parentWidget() == m_eyes) {
        raise();
        return;
    }
    const QObjectList &siblings = parentWidget()->children();
    const qsizetype eyesAt = siblings.indexOf(m_eyes.data());
    for (qsizetype i = eyesAt + 1; i < siblings.size(); ++i) {
        QWidget *next = qobject_cast<QWidget *>(siblings.at(i));
        if (next == this)
            return;
        if (next && !next->isWindow()) {
            stackUnder(next);
            return;
        }
    }
    raise();
}
