/*
 * Provides the pieces list rows are made of: two self-painted buttons and a frame that lights up
 * under the pointer or while one of its children has the keyboard focus. The frame stores those
 * two causes separately and merges them in hovering(). The subclass gets hoverChanged() only when
 * the merged answer flips, and sets its own first state, since the constructor here never calls
 * it. The buttons just draw and name themselves; whoever holds them connects the clicks.
 */
#include "dayviews/ItemRow.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

DoneToggle::DoneToggle(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    rename();
}

void DoneToggle::setDone(bool done)
{
    if (m_done == done)
        return;
    // Stored before rename(), which reads the flag to choose the action it names.
    m_done = done;
    rename();
    update();
}

void DoneToggle::setSubject(const QString &subject)
{
    m_subject = subject;
    rename();
}

void DoneToggle::rename()
{
    const QString action = m_done ? QStringLiteral("Mark not done") : QStringLiteral("Mark done");
    setAccessibleName(m_subject.isEmpty() ? action : action + QStringLiteral(": ") + m_subject);
}

void DoneToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, side, side);
    constexpr qreal ringWidth = 1.4;
    QColor ring = Palette::ink();
    ring.setAlphaF(m_done ? 0.3 : 0.8);
    painter.setPen(QPen(ring, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so an inset of 0.7, half the ring's 1.4, keeps the whole ring
    // inside the 17-pixel square.
    painter.drawEllipse(box.adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2));
    if (m_done) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::lime());
        // The ring ends 1.4 in from the edge and the disc starts at 1.5, so the lime does not
        // cover the faded ring.
        painter.drawEllipse(box.adjusted(1.5, 1.5, -1.5, -1.5));
        Symbol::draw(painter, QStringLiteral("checkmark"), box.center(), 8, Palette::ink());
    }
}

RowIconButton::RowIconButton(const QString &symbol, const QString &help, bool tooltip, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_help(help)
{
    setAccessibleName(help);
    if (tooltip)
        setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RowIconButton::setSubject(const QString &subject)
{
    // Built from the stored help text each time, so a new subject replaces the last one and an
    // empty one brings back the bare help.
    setAccessibleName(subject.isEmpty() ? m_help : m_help + QStringLiteral(": ") + subject);
}

QSize RowIconButton::sizeHint() const
{
    const QSizeF size = Symbol::size(11);
    // Rounded up so that a fractional symbol size is not cut. The 11 has to match the size drawn
    // in paintEvent().
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void RowIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    Symbol::draw(painter, m_symbol, QRectF(rect()).center(), 11, Palette::inkSoft());
}

ItemRow::ItemRow(int height, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // The signal is application-wide, so each row hears every focus move and picks out its own.
    // `now` is null when no widget has the focus, which counts as outside.
    m_focusFollow = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        const bool within = now && isAncestorOf(now);
        if (within == m_focusWithin)
            return;
        const bool was = hovering();
        m_focusWithin = within;
        if (hovering() != was)
            hoverChanged();
        // Needed even when hovering() did not flip: with the pointer already on the row, the focus
        // ring still has to appear or go.
        update();
    });
}

ItemRow::~ItemRow()
{
    // The children go after this part of the row: the focus that leaves them must not call
    // back into a row half gone.
    disconnect(m_focusFollow);
}

void ItemRow::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    // While the keyboard is in the row, the pointer leaving does not change the merged state, so
    // the subclass is not told and its buttons stay up.
    const bool was = this->hovering();
    m_hovering = hovering;
    if (this->hovering() != was)
        hoverChanged();
    update();
}

void ItemRow::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void ItemRow::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ItemRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (hovering())
        painter.fillPath(continuousRoundedRect(box, 7), Palette::paperDeep());
    // The path stops 1.5 above the bottom, leaving the one-pixel hairline outside it.
    if (m_focusWithin)
        FocusRing::draw(painter, continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -1.5), 7));
    QColor hairline = Palette::line();
    hairline.setAlphaF(0.6);
    // Painted last, as the highlight fills the whole box and would cover it.
    painter.fillRect(QRectF(0, box.height() - 1, box.width(), 1), hairline);
}
