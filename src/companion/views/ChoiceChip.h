#pragma once

#include "companion/views/ChoiceButton.h"

// One choice of a row of chips on the start screen (the lengths, the kinds): its title centred
// on a rounded rectangle that takes the row's share of the width. The chosen one is lime with an
// ink border and a bold title; screen readers hear the row as radio buttons. A click only reports
// itself: the owner decides what becomes chosen.
class ChoiceChip : public ChoiceButton
{
    Q_OBJECT

public:
    ChoiceChip(const QString &title, qreal fontSize, int minimumHeight, QWidget *parent = nullptr);

    void setChosen(bool chosen);
    qreal fontSize() const { return m_fontSize; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    qreal m_fontSize;
    int m_minimumHeight;
};
