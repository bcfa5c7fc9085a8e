#pragma once

#include "companion/views/EyesOverlay.h"
#include "storage/EyeAccessory.h"

// The accessory the user earned and chose, worn over a pair of eyes: the party hat and the
// crown tilted over the right eye, the headband across the top, the halo floating above.
class AccessoryView : public EyesOverlay
{
    Q_OBJECT

public:
    AccessoryView(EyeAccessory accessory, QWidget *eyes);

    EyeAccessory accessory() const { return m_accessory; }
    void setAccessory(EyeAccessory accessory);

    // Draws the accessory for eyes whose frame is `eyes`.
    static void draw(QPainter &painter, const QRectF &eyes, EyeAccessory accessory);

protected:
    void paintOverlay(QPainter &painter, const QRectF &eyes) override;

private:
    EyeAccessory m_accessory;
};
