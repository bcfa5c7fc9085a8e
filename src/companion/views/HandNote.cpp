/*
 * Draws text of one or more lines as a single block turned about the widget's centre, and sizes
 * the widget to hold it. Both setters end in changed(), which refreshes the accessible name, the
 * layout and the picture. The size hint and the painting both start from textSize(), but painting
 * steps down the lines by its own sum, so the two line steps must stay equal.
 */
#include "companion/views/HandNote.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {
constexpr qreal lineTightening = 2;
}

HandNote::HandNote(const QString &text, qreal size, double angle, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_size(size)
    , m_angle(angle)
{
    setFont(Fonts::hand(size));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    changed();
}

void HandNote::setText(const QString &text)
{
    m_text = text;
    changed();
}

void HandNote::setAngle(double degrees)
{
    m_angle = degrees;
    changed();
}

QString HandNote::spoken(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

void HandNote::changed()
{
    setAccessibleName(spoken(m_text));
    updateGeometry();
    update();
}

QSizeF HandNote::textSize() const
{
    const QFontMetricsF metrics(font());
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    qreal width = 0;
    for (const QString &line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Splitting gives at least one entry, so empty text still takes one line's height.
    const qreal height = metrics.height() + (lines.size() - 1) * (metrics.lineSpacing() - lineTightening);
    return { width, height };
}

QSize HandNote::sizeHint() const
{
    const QSizeF block = textSize();
    // The upright box around the turned block: 100 by 20 at 90 degrees becomes 20 by 100, giving a
    // hint of 22 by 102.
    const QRectF turned = QTransform().rotate(m_angle).mapRect(QRectF(QPointF(), block));
    return QSize(int(std::ceil(turned.width())) + 2, int(std::ceil(turned.height())) + 2);
}

QSize HandNote::minimumSizeHint() const
{
    return sizeHint();
}

void HandNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF block = textSize();
    painter.translate(QRectF(rect()).center());
    painter.rotate(m_angle);
    // These calls act on the text in reverse: its middle moves to the origin, is turned there,
    // then lands on the widget's centre.
    painter.translate(-block.width() / 2, -block.height() / 2);
    painter.setFont(font());
    painter.setPen(Palette::ink());
    const QFontMetricsF metrics(font());
    qreal y = metrics.ascent();
    for (const QString &line : m_text.split(QLatin1Char('\n'))) {
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing() - lineTightening;
    }
}
