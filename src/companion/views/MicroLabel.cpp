/*
 * Turns its text to upper case before QLabel stores it, and carries its colour in the palette. The
 * constructor uses the same setters as later changes.
 */
#include "companion/views/MicroLabel.h"

#include "companion/views/Fonts.h"

MicroLabel::MicroLabel(const QString &text, const QColor &color, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    QFont font = Fonts::ui(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    setFont(font);
    setColor(color);
    setCaption(text);
}

void MicroLabel::setCaption(const QString &text)
{
    setText(shown(text));
}

void MicroLabel::setColor(const QColor &color)
{
    m_color = color;
    // Starting from the current palette changes this one role and keeps the others.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
}

QString MicroLabel::shown(const QString &text)
{
    // QString's case mapping is the full Unicode one and ignores the locale ("ß" → "SS").
    return text.toUpper();
}
