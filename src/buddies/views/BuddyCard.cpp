/*
 * Paints the rounded frame that the member rows build on, and makes labels and tool tips that show
 * foreign text as plain letters.
 */
#include "buddies/views/BuddyCard.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Palette.h"

#include <QLabel>
#include <QPainter>

BuddyCard::BuddyCard(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(height);
}

void BuddyCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    painter.fillPath(continuousRoundedRect(box, 9), Palette::card());
    // A one-point pen is centred on its path, so the path moves in by 0.5 and its radius drops
    // from 9 to 8.5; the line then ends flush with the fill.
    painter.strokePath(continuousRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8.5), QPen(Palette::line(), 1));
}

QLabel *BuddyText::label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QString BuddyText::toolTip(const QString &plain)
{
    return QStringLiteral("<qt>") + plain.toHtmlEscaped() + QStringLiteral("</qt>");
}
