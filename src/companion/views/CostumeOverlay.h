#pragma once

#include "companion/Costume.h"
#include "companion/views/EyesOverlay.h"

// A costume laid over a pair of eyes, in colour. It takes room around them: 0.45 of their width
// on either side, their height above and 0.45 of it below.
class CostumeOverlay : public EyesOverlay
{
    Q_OBJECT

public:
    CostumeOverlay(Costume costume, QWidget *eyes);

    Costume costume() const { return m_costume; }
    void setCostume(Costume costume);

protected:
    void paintOverlay(QPainter &painter, const QRectF &eyes) override;

private:
    Costume m_costume;
};
