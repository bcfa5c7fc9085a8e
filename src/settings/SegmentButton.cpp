#include "settings/SegmentButton.h"

#include "companion/views/ChoiceButton.h"
#include "settings/FormStyle.h"

#include <QPainter>
#include <QPainterPath>

SegmentButton::SegmentButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setCheckable(true);
    // Its group acts on the click; a screen reader's toggle clicks too.
    ChoiceButton::exposeAsChoice(this, ChoiceButton::Pick::one);
}

QColor SegmentButton::selectedFill(const QPalette &palette)
{
    const QColor button = palette.color(QPalette::Button);
    QColor fill = palette.color(QPalette::Highlight);
    // Toward black on a light button, toward white on a dark one, a step at a time.
    const bool darken = FormStyle::luminance(button) > 0.18;
    for (int step = 0; step < 20 && FormStyle::contrastRatio(fill, button) < 3.0; ++step)
        fill = darken ? fill.darker(115) : fill.lighter(115);
    if (FormStyle::contrastRatio(fill, button) < 3.0)
        fill = darken ? QColor(Qt::black) : QColor(Qt::white);
    return fill;
}

void SegmentButton::paintEvent(QPaintEvent *event)
{
    if (!isChecked()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = selectedFill(palette());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 1.5, -0.5, -1.5), 4, 4);
    painter.fillPath(shape, fill);
    // Whichever of black and white reads better on the fill.
    const QColor ink = FormStyle::contrastRatio(Qt::white, fill) >= FormStyle::contrastRatio(Qt::black, fill)
        ? QColor(Qt::white)
        : QColor(Qt::black);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, text());
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawPath(shape);
    }
}
