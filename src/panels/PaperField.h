#pragma once

#include <QLineEdit>

// The one-line text field of the cards, the start screen and the wrap-up form: plain text on a
// rounded card-coloured ground, a faint placeholder, a 1.5 pt ink border while focused and a
// 1 pt line border otherwise, 11 pt of room at either side. Return emits submitted() whatever
// the text holds: the owner decides what an empty text means. The placeholder is also what
// screen readers call it.
class PaperField : public QLineEdit
{
    Q_OBJECT

public:
    PaperField(const QString &placeholder, qreal height, qreal size, QWidget *parent = nullptr);

    qreal fieldHeight() const { return m_height; }
    qreal fontSize() const { return m_size; }
    // The border drawn now: 1.5 with focus, else 1.
    qreal borderWidth() const;

signals:
    void submitted();

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    qreal m_height;
    qreal m_size;
};
