/*
 * Stacks a large, heavy, condensed title over a word-wrapped paragraph in the secondary style, and
 * keeps both labels so the owner can replace a text later, as the privacy pane does when its scope
 * sentence changes.
 */
#include "settings/PaneHeader.h"

#include "companion/views/Fonts.h"
#include "settings/FormStyle.h"

#include <QLabel>
#include <QVBoxLayout>

PaneHeader::PaneHeader(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    QFont big = Fonts::ui(30, QFont::Black);
    big.setStretch(QFont::Condensed);
    m_title->setFont(big);
    column->addWidget(m_title);

    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    FormStyle::makeSecondary(m_text);
    column->addWidget(m_text);
}
