#pragma once

#include "companion/Costume.h"
#include "companion/Mood.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

// The status item's picture: the companion's eyes in their mood, shut while blinking, wearing
// today's costume, followed by up to three buddies' small eyes. It is a one-colour drawing:
// ink on transparent, with the whites cut out.
namespace MenuBarGlyph {

struct Layout
{
    // Where the companion's eyes go, in points, y down.
    QRectF eyes;
    // The companion's share of the width (eyes plus the costume's room).
    qreal areaWidth = 0;
    // The whole picture in points.
    QSizeF size;
    // Buddies drawn (at most three).
    int buddies = 0;
};

Layout layout(std::optional<Costume> costume, qsizetype buddyCount);

// Draws the glyph with its top left at the painter's origin, in points, in the given ink.
void draw(QPainter &painter, Mood mood, bool blink, const QList<Mood> &buddies, std::optional<Costume> costume,
    bool buddiesBlink, const QColor &ink);

// The glyph as an image of layout().size × devicePixelRatio pixels (its devicePixelRatio set),
// transparent where nothing is drawn.
QImage image(Mood mood, bool blink, const QList<Mood> &buddies, std::optional<Costume> costume, bool buddiesBlink,
    qreal devicePixelRatio, const QColor &ink);

// What a screen reader says for it, e.g. "ZU! is idle, wearing a eggshell. Buddies: watching calmly".
QString accessibilityDescription(Mood mood, const QList<Mood> &buddies, std::optional<Costume> costume);

// The costume's display name, e.g. "Party hat".
QString costumeName(Costume costume);

}
