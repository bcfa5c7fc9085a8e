/*
 * Sets up the shared shell of a card: a fixed width, a vertical stack without spacing, and a
 * header row as its first entry. Derived cards then append their own rows through addRow(), in the
 * order they should appear.
 */
#include "panels/CardFrame.h"

#include "companion/views/Eyes.h"
#include "companion/views/Palette.h"
#include "companion/views/Wordmark.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CardFrame::CardFrame(const QColor &fill, Mood mood, QSize eyesFrame, QWidget *parent)
    : PanelChrome(fill, 16, parent)
{
    setFixedWidth(cardWidth);
    // With 18 of margin on both sides of 300, rows have 264 to fill.
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(margin, margin, margin, margin);
    m_rows->setSpacing(0);

    auto *headerRow = new QWidget(this);
    m_header = new QHBoxLayout(headerRow);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_eyes = new Eyes(headerRow);
    m_eyes->setFixedSize(eyesFrame);
    // A card opens with its face already made, not springing from the idle one.
    m_eyes->setReduceMotion(true);
    m_eyes->setMood(mood);
    m_eyes->setReduceMotion(false);
    m_eyes->setBlink(false);
    m_header->addWidget(m_eyes, 0, Qt::AlignTop);
    m_header->addStretch(1);
    m_wordmark = new Wordmark(16, Palette::ink(), headerRow);
    m_header->addWidget(m_wordmark, 0, Qt::AlignTop);
    m_rows->addWidget(headerRow);
}

void CardFrame::addRow(QWidget *row, int above, Qt::Alignment alignment)
{
    // The gap is a separate spacer in the stack, so it stays when the row is hidden.
    if (above > 0)
        m_rows->addSpacing(above);
    m_rows->addWidget(row, 0, alignment);
}
