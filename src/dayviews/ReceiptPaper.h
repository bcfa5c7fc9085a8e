#pragma once

#include <QList>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// The till paper under the day's receipt: a sheet whose top and bottom edges are cut into
// teeth, and the barcode at its foot. Pure drawing: the same inputs always give the same
// picture, so the receipt on screen and in its images match.
namespace ReceiptPaper {

inline constexpr qreal toothWidth = 8;
inline constexpr qreal toothHeight = 4;

// The sheet's outline in `rect`: teeth 8 apart and 4 deep along the top and the bottom, tips
// on the rectangle's edges. A width that is not a multiple of 8 leaves the sides leaning.
QPainterPath zigzag(const QRectF &rect);

// One bar of the barcode; a bar that is left out keeps its place blank.
struct Bar
{
    qreal x = 0;
    int width = 0;
    bool drawn = false;

    bool operator==(const Bar &) const = default;
};

// The bars for a seed across `width`: only the seed's low 32 bits count. The last bar starts
// left of the right edge and may reach past it.
QList<Bar> bars(qint64 seed, qreal width);

// Fills the drawn bars in black at 85 % across `rect`'s height, from its left edge.
void paintBarcode(QPainter &painter, const QRectF &rect, qint64 seed);

} // namespace ReceiptPaper
