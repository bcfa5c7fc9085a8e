/*
 * Draws a single-line text field with a rounded fill and a border that thickens and darkens on
 * focus. The constructor turns off the stock frame and background, paintEvent() lays down the
 * shape and then lets QLineEdit draw the text over it, and the focus handlers request the repaint
 * that changes the border.
 */
#include "panels/PaperField.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr qreal radius = 9;

} // namespace

PaperField::PaperField(const QString &placeholder, qreal height, qreal size, QWidget *parent)
    : QLineEdit(parent)
    , m_height(height)
    , m_size(size)
{
    setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    setFrame(false);
    setFont(Fonts::ui(size));
    // Rounded up, so a fractional height such as 30.5 gives 31 and never cuts the field short.
    setFixedHeight(int(std::ceil(height)));
    setTextMargins(11, 0, 11, 0);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, Palette::ink());
    palette.setColor(QPalette::PlaceholderText, Palette::inkFaint());
    palette.setColor(QPalette::Highlight, Palette::ink());
    palette.setColor(QPalette::HighlightedText, Palette::paper());
    // An opaque base would cover the fill painted beneath the text.
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    connect(this, &QLineEdit::returnPressed, this, &PaperField::submitted);
}

qreal PaperField::borderWidth() const
{
    return hasFocus() ? 1.5 : 1.0;
}

void PaperField::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before QLineEdit opens its own, as a widget takes one
        // active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), radius), Palette::card());
        // The border lies inside the edge: its centre line is half its width in.
        const qreal width = borderWidth();
        // With focus the width is 1.5, so the path moves in 0.75 and its radius drops to 8.25,
        // keeping the corners concentric.
        const QRectF inner = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
        painter.strokePath(continuousRoundedRect(inner, radius - width / 2),
            QPen(hasFocus() ? Palette::ink() : Palette::line(), width));
    }
    QLineEdit::paintEvent(event);
}

void PaperField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void PaperField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    update();
}
