/*
 * Provides a holder that carries a row's gap, a wrapped text label, and a label that cuts its
 * single line to the width it has. The last keeps the full text apart from the drawn one and cuts
 * it afresh on each resize, so widening brings words back.
 */
#include "panels/CardParts.h"

#include <QFontMetrics>
#include <QVBoxLayout>

namespace CardParts {

// The holder takes the row's place under its parent, and its layout makes the row its child.
QWidget *gapped(QWidget *row, int above, Qt::Alignment alignment)
{
    auto *holder = new QWidget(row->parentWidget());
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, above, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(row, 0, alignment);
    return holder;
}

QLabel *wrappedText(const QFont &font, const QColor &color, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignTop);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Minimum makes the height hint a floor, so a tight layout does not cut lines off.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace CardParts

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored keeps a long title from widening the layout around it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString &text)
{
    // An empty text goes through even when unchanged.
    if (text == m_full && !text.isEmpty())
        return;
    m_full = text;
    setAccessibleName(text);
    setToolTip(text);
    elide();
    updateGeometry();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Measured from the full text, so a label already cut does not ask for less room.
    return { metrics.horizontalAdvance(m_full), metrics.height() };
}

QSize ElidedLabel::minimumSizeHint() const
{
    return { 0, QFontMetrics(font()).height() };
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // Titles may hold line breaks; one line shows them as spaces.
    QString line = m_full;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    setText(QFontMetrics(font()).elidedText(line, Qt::ElideRight, std::max(width(), 0)));
}
