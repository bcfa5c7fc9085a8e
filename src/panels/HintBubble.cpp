/*
 * Draws a small capsule holding a pair of eyes and a handwritten note. The constructor puts both
 * in one row and then freezes the size, and paintEvent() lays the paper shape and its rim beneath
 * them. Nothing here connects to the model, so no change in it reaches the bubble.
 */
#include "panels/HintBubble.h"

#include "companion/views/Eyes.h"
#include "companion/views/HandNote.h"
#include "companion/views/Palette.h"
#include "companion/views/PanelChrome.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

HintBubble::HintBubble(AppModel &model, QWidget *parent)
    : QWidget(parent)
{
    // The bubble says the same thing whatever the model holds.
    Q_UNUSED(model)
    setPalette(PanelChrome::lightPalette(Palette::paper()));
    // Only paintEvent() fills the bubble, so the corners outside the capsule stay see-through.
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(8);
    m_eyes = new Eyes(this);
    m_eyes->setFixedSize(34, 23);
    // Shown for a moment only: the look is there at once, not sprung into.
    m_eyes->setReduceMotion(true);
    m_eyes->setMood(Mood::suspicious);
    m_eyes->setBlink(false);
    row->addWidget(m_eyes, 0, Qt::AlignVCenter);
    m_note = new HandNote(QStringLiteral("hmm."), 15, 0, this);
    row->addWidget(m_note, 0, Qt::AlignVCenter);

    setFixedHeight(bubbleHeight);
    // Measured after both children are in the row, since the width is theirs plus the gap and
    // margins.
    setFixedWidth(row->sizeHint().width());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HintBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide reaches 0.5 to each side of its path, so the inset keeps the rim inside the
    // widget. Height 44 gives a box of 43 and a radius of 21.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(box, radius, radius);
    painter.fillPath(capsule, Palette::paper());
    QColor rim = Palette::ink();
    rim.setAlphaF(0.18);
    painter.setPen(QPen(rim, 1));
    painter.drawPath(capsule);
}
