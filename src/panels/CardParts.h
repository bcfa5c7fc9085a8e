#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

class QWidget;

// Small pieces the intervention cards share.
namespace CardParts {

// The row inside a holder that keeps `above` points of room over it: hiding the holder takes the
// gap away with the row, which a spacer in the card's stack would leave behind.
QWidget *gapped(QWidget *row, int above, Qt::Alignment alignment = {});

// Plain text wrapped to its full height, in a font and colour (alpha included).
QLabel *wrappedText(
    const QFont &font, const QColor &color, Qt::Alignment alignment = Qt::AlignLeft, QWidget *parent = nullptr);

} // namespace CardParts

// One line of plain text cut with "…" at the right when it does not fit; screen readers and the
// tooltip get the whole text.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QString fullText() const { return m_full; }
    void setFullText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_full;
};
