#pragma once

#include <QPushButton>

// One segment of a segmented picker: a checkable button whose selected state is a solid fill
// that stands out at least 3:1 from the unselected segments, in any palette.
class SegmentButton : public QPushButton
{
    Q_OBJECT

public:
    explicit SegmentButton(const QString &text, QWidget *parent = nullptr);

    // The fill of the selected segment: the palette's highlight, moved away from the button
    // colour until the two differ by at least 3:1.
    static QColor selectedFill(const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
};
