/*
 * Builds the fixed-width card led by a guest's drawing and works out its height from the wrapped
 * text. The constructor nests the layouts: a row with the drawing beside a text column, and below
 * it an empty column that a derived card fills through content(). setHeadline() and setLine()
 * change the words later. sizeHint() asks the layout for the height at the card's width on each
 * call, so controls added by a derived card are counted too.
 */
#include "panels/GuestFrame.h"

#include "companion/views/Fonts.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/Palette.h"
#include "companion/views/Wordmark.h"
#include "panels/NudgeFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The short lime rule between the headline and the line.
class LimeBar : public QWidget
{
public:
    explicit LimeBar(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(46, 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        // Radius 2 is half the fixed height of 4, so both ends are half circles.
        capsule.addRoundedRect(QRectF(rect()), 2, 2);
        painter.fillPath(capsule, Palette::lime());
    }
};

} // namespace

GuestFrame::GuestFrame(Guest guest, const QString &headline, const QString &line, QWidget *parent)
    : PanelChrome(Palette::paper(), 16, parent)
{
    setFixedWidth(cardWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(margin, margin, margin, margin);
    stack->setSpacing(0);
    // As in the nudge frame: a layout-set minimum would be measured where the text is tallest.
    stack->setSizeConstraint(QLayout::SetNoConstraint);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *artColumn = new QVBoxLayout;
    artColumn->setContentsMargins(0, 2, 0, 0);
    m_art = new GuestView(guest, this);
    m_art->setBlink(false);
    m_art->setFixedSize(92, 110);
    artColumn->addWidget(m_art);
    // Takes up the spare height when the text is taller than the drawing, which keeps the drawing
    // at the top.
    artColumn->addStretch(1);
    row->addLayout(artColumn);

    auto *text = new QVBoxLayout;
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch(1);
    top->addWidget(new Wordmark(14, Palette::ink(), this));
    text->addLayout(top);

    // Three lines at most: the font shrinks in steps of 0.05 down to 0.55 of its full size, and
    // what still doesn't fit is cut at the bottom.
    m_headline = new ShrinkingHeadline(Fonts::headline(34), 3, 0.55, this);
    QPalette ink = m_headline->palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    m_headline->setPalette(ink);
    m_headline->setHeadline(headline);
    text->addWidget(m_headline);

    text->addWidget(new LimeBar(this));

    m_line = new QLabel(this);
    m_line->setTextFormat(Qt::PlainText);
    m_line->setWordWrap(true);
    m_line->setFont(Fonts::ui(13));
    QPalette soft = m_line->palette();
    soft.setColor(QPalette::WindowText, Palette::inkSoft());
    m_line->setPalette(soft);
    m_line->setText(line);
    text->addSpacing(2);
    text->addWidget(m_line);
    text->addStretch(1);
    // The text gets the width the drawing leaves: 330 less two margins of 16, 92 of drawing and 12
    // of gap makes 194.
    row->addLayout(text, 1);
    stack->addLayout(row);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    stack->addLayout(m_content);
}

void GuestFrame::setHeadline(const QString &headline)
{
    m_headline->setHeadline(headline);
}

void GuestFrame::setLine(const QString &line)
{
    // The headline makes this same test inside its own setter, so only the line needs it here.
    if (m_line->text() != line)
        m_line->setText(line);
}

QSize GuestFrame::sizeHint() const
{
    // Fixed width: the height is the one the wrapped text takes there.
    return QSize(cardWidth, layout()->totalHeightForWidth(cardWidth));
}

QSize GuestFrame::minimumSizeHint() const
{
    // The layout sets no minimum, so this is what asks for the full height the text needs.
    return sizeHint();
}
