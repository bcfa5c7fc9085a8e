/*
 * Hands the costume and the eyes' rectangle to CostumeRenderer, in colour, and asks for a repaint
 * only when setCostume() brings a different costume.
 */
#include "companion/views/CostumeOverlay.h"

#include "companion/views/CostumeRenderer.h"

CostumeOverlay::CostumeOverlay(Costume costume, QWidget *eyes)
    : EyesOverlay(eyes, QMarginsF(0.45, 1.0, 0.45, 0.45))
    , m_costume(costume)
{ }

void CostumeOverlay::setCostume(Costume costume)
{
    if (costume == m_costume)
        return;
    m_costume = costume;
    update();
}

void CostumeOverlay::paintOverlay(QPainter &painter, const QRectF &eyes)
{
    CostumeRenderer::draw(painter, eyes, m_costume, false);
}
