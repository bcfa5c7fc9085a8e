#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPainterPath>

// What the theme's three buttons share: a label of text with an optional symbol before or after
// it, drawn by the subclass in its own colours. The buttons only draw; what they do is the
// caller's clicked() connection.
class ThemeButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ThemeButton(const QString &text, QWidget *parent = nullptr);

    // A symbol name drawn beside the text (empty for none), 5 points apart from it.
    QString symbol() const { return m_symbol; }
    bool symbolTrailing() const { return m_symbolTrailing; }
    void setSymbol(const QString &name, bool trailing = false);
    // The symbol's own size and its distance from the text, where they differ from the label's
    // size and 5 points (a small chevron beside a link). A size of 0 follows the label.
    qreal symbolPoints() const { return m_symbolPoints > 0 ? m_symbolPoints : labelPoints(); }
    qreal symbolGap() const { return m_symbolGap; }
    void setSymbolStyle(qreal points, qreal gap);

    // The opacity the whole button is drawn with in its current state.
    virtual qreal opacity() const = 0;

    // Whether the focus ring shows: the button has the keyboard and the keyboard brought it
    // there (Tab, the card key, a screen placing it), not a click, which hides it until a key.
    bool showsFocusRing() const;

protected:
    // Draws the button at full opacity; paintEvent applies opacity() to the whole of it.
    virtual void paintFace(QPainter &painter) = 0;

    // Where the focus ring runs, inside the button's rectangle, and in what colour (the ink the
    // label is drawn in, so it shows on the fill).
    virtual QPainterPath focusShape() const = 0;
    virtual QColor focusColour() const;

    // The label's size in points and weight; the symbol takes the same size.
    virtual qreal labelPoints() const = 0;
    virtual QFont::Weight labelWeight() const = 0;
    // Extra space between letters, in logical pixels.
    virtual qreal tracking() const { return 0; }

    // The label's natural size.
    QSizeF labelSize() const;
    // The size of a filled button: the label with `sidePadding` on either side, at least
    // `minimumHeight` tall; its smallest size drops the padding.
    QSize framedSizeHint(qreal sidePadding, qreal minimumHeight) const;
    QSize framedMinimumSizeHint(qreal sidePadding, qreal minimumHeight) const;
    // Draws the label centred in `rect`, in `colour`, underlined when asked.
    void paintLabel(QPainter &painter, const QRectF &rect, const QColor &colour, bool underline = false) const;
    QFont labelFont() const;

    void paintEvent(QPaintEvent *event) final;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_symbol;
    bool m_symbolTrailing = false;
    qreal m_symbolPoints = 0;
    qreal m_symbolGap = 5;
    // The last thing that put or kept the keyboard here was the pointer.
    bool m_byPointer = false;
};
