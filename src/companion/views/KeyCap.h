#pragma once

#include <QWidget>

// A key of the keyboard drawn around a short text ("J", "Space"): a light rounded cap with an
// ink outline and a solid ink edge showing 2 points below it, like the side of a key. Every
// measure follows the font size s: at least 2.2·s square, corners of 0.45·s. The widget is
// 2 points taller than the cap to hold that edge.
class KeyCap : public QWidget
{
    Q_OBJECT

public:
    KeyCap(const QString &text, qreal size = 11, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    qreal fontSize() const { return m_size; }

    // The cap without its edge, and the edge's drop.
    QRectF capRect() const;
    qreal cornerRadius() const { return 0.45 * m_size; }
    static constexpr qreal edgeDrop = 2;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    qreal m_size = 11;
};
