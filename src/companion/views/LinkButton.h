#pragma once

#include "companion/views/ThemeButton.h"

// A text link: soft ink at rest; under the pointer full ink and underlined; dimmed while
// pressed. It takes its label's natural size and draws nothing else.
class LinkButton : public ThemeButton
{
    Q_OBJECT

public:
    explicit LinkButton(const QString &text, qreal size = 12, QWidget *parent = nullptr);

    qreal fontSize() const { return m_size; }
    void setFontSize(qreal size);

    bool hovering() const { return m_hovering; }
    // The label's colour now.
    QColor foreground() const;
    bool underlined() const { return m_hovering; }
    qreal opacity() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A link among a card's buttons wears their dotted ring while the keyboard is on it, with
    // room beside its label so the ring crosses no letter; elsewhere the ring is a dotted line
    // under the label.
    void setRinged(bool ringed);
    bool ringed() const { return m_ringed; }
    // The room on either side of a ringed link's label.
    static constexpr int ringRoom = 4;

protected:
    void paintFace(QPainter &painter) override;
    QPainterPath focusShape() const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    qreal labelPoints() const override { return m_size; }
    QFont::Weight labelWeight() const override { return QFont::Medium; }

private:
    qreal m_size = 12;
    bool m_hovering = false;
    bool m_ringed = false;
};
