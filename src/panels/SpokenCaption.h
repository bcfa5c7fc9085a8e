#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

// The words of a line the companion says, in curly quotes and italics on a lime strip, after a
// small symbol. The strip takes the whole width offered and grows in height with the text, which
// is never cut. Screen readers get one element, "ZU! says: " and the words.
class SpokenCaption : public QWidget
{
    Q_OBJECT

public:
    SpokenCaption(const QString &text, bool centered, const QString &symbol, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool centered() const { return m_centered; }
    QString symbol() const { return m_symbol; }

    // The words as drawn: between “ and ”.
    static QString quoted(const QString &text);
    static QString spoken(const QString &text);

    // Where the symbol and the text go at a width (the text's box is as wide as its longest line).
    QRectF symbolRect(int width) const;
    QRectF textRect(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The text's box placed at the strip's left edge (before any centring).
    QSizeF textSize(qreal room) const;
    int textFlags() const;

    QString m_text;
    bool m_centered = false;
    QString m_symbol;
};
