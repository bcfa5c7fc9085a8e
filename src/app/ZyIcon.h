#pragma once

#include <QIcon>
#include <QImage>
#include <QRectF>

class QPainter;

// Zy's own icon: the companion's eyes, idle, on a lime tile with continuous corners. The build
// draws it into the hicolor theme's sizes and a scalable SVG (resources/icons/MakeAppIcons.cpp);
// the program carries those files and sets them on every window.
namespace ZyIcon {

// Draws the icon into a square target. pixelSize (at least 1) is the size it will be seen at:
// the margin and the edge keep to its pixels, and small pictures get larger eyes so that their
// whites stay readable.
void draw(QPainter &painter, const QRectF &target, int pixelSize);

// The icon as a size × size picture, transparent outside the tile.
QImage image(int size);

// The icon the program's windows carry: every picture of the program's own resource.
QIcon windowIcon();

} // namespace ZyIcon
