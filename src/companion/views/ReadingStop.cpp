/*
 * Makes a plain widget reachable by Tab and gives it a spoken name, then draws a ring whenever it
 * holds the focus. Both focus handlers ask for a repaint because the ring depends on hasFocus()
 * alone.
 */
#include "companion/views/ReadingStop.h"

#include "companion/views/AccessibleRole.h"
#include "companion/views/FocusRing.h"

#include <QPainter>
#include <QPainterPath>

ReadingStop::ReadingStop(QWidget *parent)
    : QWidget(parent)
{
    // Tab reaches it, but a click does not give it the focus.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleRole(this, QAccessible::StaticText);
}

void ReadingStop::setWords(const QString &words)
{
    if (accessibleName() != words)
        setAccessibleName(words);
}

void ReadingStop::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // The half-pixel inset keeps a thin line inside the widget.
    ring.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // In the text's own colour: the settings follow the desktop's scheme, the popover is on paper.
    FocusRing::draw(painter, ring, palette().color(QPalette::WindowText));
}

void ReadingStop::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ReadingStop::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}
