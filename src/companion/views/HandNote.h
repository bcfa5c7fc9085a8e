#pragma once

#include <QWidget>

// A note in a handwriting face, turned by a few degrees. It always takes the size its text
// needs (never wrapped or cut) and grows by what the turn needs, so the corners stay visible.
// Screen readers get the text on one line.
class HandNote : public QWidget
{
    Q_OBJECT

public:
    HandNote(const QString &text, qreal size, double angle, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal fontSize() const { return m_size; }
    double angle() const { return m_angle; }
    void setAngle(double degrees);

    // The text with every line feed turned into a space.
    static QString spoken(const QString &text);

    // The unturned block of text, lines 2 points closer than the face's own spacing.
    QSizeF textSize() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    QString m_text;
    qreal m_size = 14;
    double m_angle = 0;
};
