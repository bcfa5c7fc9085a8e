/*
 * Computes the toothed outline and the barcode of the receipt from plain numbers. zigzag() walks
 * once round the sheet, and bars() runs a small xorshift generator from the seed; paintBarcode()
 * fills what bars() returns. No state is kept between calls.
 */
#include "dayviews/ReceiptPaper.h"

#include <QPainter>

#include <cmath>

namespace ReceiptPaper {

QPainterPath zigzag(const QRectF &rect)
{
    const qreal w = toothWidth;
    const qreal h = toothHeight;
    // Whole teeth only: a width of 300 gives 37, covering 296. The 4 left over fall at the right
    // on top and, as the lower edge runs from right to left, at the left below.
    const int teeth = rect.width() > 0 ? int(std::floor(rect.width() / w)) : 0;
    QPainterPath path;
    path.moveTo(rect.left(), rect.top() + h);
    for (int i = 0; i < teeth; ++i) {
        const qreal x = rect.left() + i * w;
        path.lineTo(x + w / 2, rect.top());
        path.lineTo(x + w, rect.top() + h);
    }
    path.lineTo(rect.right(), rect.bottom() - h);
    for (int i = 0; i < teeth; ++i) {
        const qreal x = rect.right() - i * w;
        path.lineTo(x - w / 2, rect.bottom());
        path.lineTo(x - w, rect.bottom() - h);
    }
    path.closeSubpath();
    return path;
}

QList<Bar> bars(qint64 seed, qreal width)
{
    QList<Bar> result;
    // Written as a negation so that NaN is turned away too.
    if (!(width > 0))
        return result;
    // A multiplicative hash spreads nearby seeds apart; the OR keeps xorshift away from 0.
    quint32 s = quint32(quint64(seed) & 0xffffffffu) * 2654435761u;
    s |= 1u;
    qreal x = 0;
    while (x < width) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        const int barWidth = int(s % 3) + 1;
        result.append({ x, barWidth, s % 5 != 0 });
        // Each bar is followed by a gap of 1 or 2, so x grows by at least 2 and the loop ends.
        x += barWidth + 1 + ((s >> 8) & 1u);
    }
    return result;
}

void paintBarcode(QPainter &painter, const QRectF &rect, qint64 seed)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 0, qRound(0.85 * 255));
    for (const Bar &bar : bars(seed, rect.width())) {
        if (bar.drawn)
            painter.fillRect(QRectF(rect.left() + bar.x, rect.top(), bar.width, rect.height()), ink);
    }
    painter.restore();
}

} // namespace ReceiptPaper
