/*
 * Paints a chip's two looks and sizes it so that going from one to the other moves nothing. The
 * checked state kept by the button base class picks the look: fill, border and title weight. A
 * click leaves that state alone; the owner answers it through setChosen, which changes the state
 * and repaints.
 */
#include "companion/views/ChoiceChip.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

ChoiceChip::ChoiceChip(const QString &title, qreal fontSize, int minimumHeight, QWidget *parent)
    : ChoiceButton(Pick::one, parent)
    , m_fontSize(fontSize)
    , m_minimumHeight(minimumHeight)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Emits toggled when the state changes but not clicked, so an owner can call it from its handler
// of the click without starting another.
void ChoiceChip::setChosen(bool chosen)
{
    if (chosen == isChecked())
        return;
    setChecked(chosen);
    update();
}

QFont ChoiceChip::titleFont() const
{
    return Fonts::ui(m_fontSize, isChecked() ? QFont::Bold : QFont::Medium);
}

QSize ChoiceChip::sizeHint() const
{
    // Measured bold, so choosing a chip never changes the row's layout.
    const QFontMetricsF metrics(Fonts::ui(m_fontSize, QFont::Bold));
    // Rounded up, then 6 to spare on each side: a title 40.3 wide asks for 41 + 12 = 53.
    const int width = int(std::ceil(metrics.horizontalAdvance(text()))) + 12;
    // The minimum height wins over a small font: text 17.2 high needs 18 + 8 = 26, so a minimum of
    // 30 gives 30.
    return QSize(width, std::max(m_minimumHeight, int(std::ceil(metrics.height())) + 8));
}

QSize ChoiceChip::minimumSizeHint() const
{
    // A layout that runs short of width thus does not squeeze the chip below its bold title.
    return sizeHint();
}

void ChoiceChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(box, 8);
    painter.fillPath(shape, on ? Palette::lime() : Palette::card());
    QColor border = on ? Palette::ink() : Palette::line();
    if (on)
        border.setAlphaF(0.7);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
    painter.setFont(titleFont());
    painter.setPen(Palette::ink());
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    // Taken by Tab only, so the focus here is the keyboard's.
    if (hasFocus())
        FocusRing::draw(painter, continuousRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), 6));
}
