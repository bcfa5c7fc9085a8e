#pragma once

#include "companion/Costume.h"

#include <QRectF>

class QPainter;

// Paints a costume around a pair of eyes drawn (or about to be drawn) into `eyes`. Costumes
// reach well outside that rectangle: hats rise above it, the pumpkin hangs below, so callers
// leave room. In template mode every colour becomes ink and the white parts are cut out.
// Leaves the painter's state as it found it.
namespace CostumeRenderer {

void draw(QPainter &painter, const QRectF &eyes, Costume costume, bool templateMode);

}
