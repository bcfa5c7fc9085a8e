#pragma once

#include "companion/Costume.h"

#include <QMargins>
#include <QRectF>
#include <QSize>

class QPainter;

// Paints a costume around a pair of eyes drawn (or about to be drawn) into `eyes`. Costumes
// reach well outside that rectangle: hats rise above it, the pumpkin hangs below, so callers
// leave room. In template mode every colour becomes ink and the white parts are cut out.
// Leaves the painter's state as it found it.
namespace CostumeRenderer {

void draw(QPainter &painter, const QRectF &eyes, Costume costume, bool templateMode);

// How far the costume, drawn in colour around eyes of this size, reaches past them on each side,
// in whole pixels: the room a layout leaves so that the costume covers nothing beside the eyes.
QMargins reach(Costume costume, const QSize &eyes);

}
