#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// The small pictures the interface names by their symbol names ("gearshape", "xmark",
// "person.2", …). Most come from the icon font, a few are drawn here ("3.circle", "10.circle":
// a number in a ring; "app.dashed": a dashed app outline). A name outside the table draws
// nothing. The list and how to add one are in docs/look.md.
namespace Symbol {

// True when the name is in the table (whether or not the icon font is installed).
bool exists(const QString &name);
// Every name of the table, sorted.
QStringList names();
// The icon font's code point for a name; 0 for the drawn ones and unknown names.
char32_t codepoint(const QString &name);

// The square a symbol takes at a point size, in logical pixels: a little larger than the point
// size, as the icon's ink sits inside a margin of its box.
QSizeF size(qreal pointSize);

// Draws the symbol centred on `centre`. Nothing for an unknown name or a missing icon font.
void draw(QPainter &painter, const QString &name, const QPointF &centre, qreal pointSize, const QColor &colour);

// The symbol on a transparent pixmap of size(pointSize) × devicePixelRatio pixels, its
// devicePixelRatio set; a null pixmap for an unknown name or a missing icon font.
QPixmap pixmap(const QString &name, qreal pointSize, const QColor &colour, qreal devicePixelRatio = 1.0);

} // namespace Symbol
