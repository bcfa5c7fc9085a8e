/*
 * Paints one distraction as a single line: icon or symbol at the left, label next to it, count and
 * time at the right, and a faint rule along the bottom. Label and figures are fixed at
 * construction, so a changed figure needs a new row. Painting works from the right edge inwards,
 * because the label gets only the width that time and count leave over.
 */
#include "dayviews/SuspectRow.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "dayviews/AppIcons.h"
#include "dayviews/TodayReport.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr qreal iconSlot = 18;
constexpr qreal iconSide = 16;
constexpr qreal spacing = 10;
constexpr qreal timeWidth = 52;

QFont labelFont()
{
    return Fonts::ui(13, QFont::Medium);
}
QFont countFont()
{
    return Fonts::ui(12);
}
QFont timeFont()
{
    return Fonts::ui(12, QFont::DemiBold);
}

} // namespace

// Without a bundle id the icon stays null, which is what makes paintEvent() draw the symbol
// instead.
SuspectRow::SuspectRow(const QString &label, const DistractionStat &stat, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_stat(stat)
    , m_icon(stat.bundleID ? AppIcons::forId(*stat.bundleID) : QIcon())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(rowHeight);
    // The texts are painted, not held in labels, so this name is how a screen reader gets them.
    setAccessibleName(label + QStringLiteral(", ") + TodayReport::suspectCount(stat.count) + QStringLiteral(", ")
        + TodayReport::suspectTime(stat.seconds));
}

QString SuspectRow::symbol() const
{
    return TodayReport::suspectSymbol(m_label);
}

QSize SuspectRow::sizeHint() const
{
    return QSize(300, rowHeight);
}

QSize SuspectRow::minimumSizeHint() const
{
    // 18 + 52 + 2 × 10 = 90 pixels: icon, time and gaps. Neither count nor label is reserved for.
    return QSize(int(iconSlot + timeWidth + 2 * spacing), rowHeight);
}

void SuspectRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    const qreal middle = h / 2;

    if (!m_icon.isNull()) {
        // At the row height of 28 this is a 16-pixel square at (1, 6), centred in its 18-pixel
        // slot.
        const QRectF box((iconSlot - iconSide) / 2, middle - iconSide / 2, iconSide, iconSide);
        m_icon.paint(&painter, box.toAlignedRect());
    } else {
        Symbol::draw(painter, symbol(), QPointF(iconSlot / 2, middle), 11, Palette::ink());
    }

    const QString countText = TodayReport::suspectCount(m_stat.count);
    const QString timeText = TodayReport::suspectTime(m_stat.seconds);
    const QRectF timeBox(w - timeWidth, 0, timeWidth, h);
    painter.setFont(timeFont());
    painter.setPen(Palette::ink());
    painter.drawText(timeBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, timeText);

    // The time column is fixed but the count is measured. In a row 300 wide the time starts at
    // 248; a count 40 wide then starts at 198, leaving the label 28 to 188.
    const qreal countWidth = QFontMetricsF(countFont()).horizontalAdvance(countText);
    const QRectF countBox(timeBox.left() - spacing - countWidth, 0, countWidth, h);
    painter.setFont(countFont());
    painter.setPen(Palette::inkSoft());
    painter.drawText(countBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, countText);

    const qreal labelLeft = iconSlot + spacing;
    // In a narrow row the difference turns negative, so it stops at zero.
    const qreal labelRoom = std::max<qreal>(0, countBox.left() - spacing - labelLeft);
    const QFontMetricsF labelMetrics(labelFont());
    painter.setFont(labelFont());
    painter.setPen(Palette::ink());
    painter.drawText(QRectF(labelLeft, 0, labelRoom, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        labelMetrics.elidedText(m_label, Qt::ElideRight, labelRoom));

    QColor rule = Palette::line();
    // Scales the palette colour's own alpha, so a line that is already translucent gets fainter
    // still.
    rule.setAlphaF(rule.alphaF() * 0.6);
    painter.fillRect(QRectF(0, h - 1, w, 1), rule);
}
