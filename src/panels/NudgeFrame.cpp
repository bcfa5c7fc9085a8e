#include "panels/NudgeFrame.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/GuestDrawing.h"
#include "companion/views/Palette.h"
#include "companion/views/Wordmark.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The number of lines the text takes at a width, and the height they need.
std::pair<int, qreal> measure(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qreal height = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    return { lines, height };
}

bool breaksWords(const QString &text, const QFont &font, qreal width)
{
    // A single word wider than the line would be split inside the word: shrink for that too.
    const QFontMetricsF metrics(font);
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (metrics.horizontalAdvance(word) > width)
            return true;
    }
    return false;
}

} // namespace

ShrinkingHeadline::ShrinkingHeadline(const QFont &font, int lines, qreal smallest, QWidget *parent)
    : QLabel(parent)
    , m_font(font)
    , m_lines(lines)
    , m_smallest(smallest)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Beyond the lines allowed the text is cut at the bottom: the first lines stay in view.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFont(m_font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ShrinkingHeadline::setHeadline(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    setAccessibleName(text);
    refit();
    updateGeometry();
}

QFont ShrinkingHeadline::fittedFont(int width) const
{
    if (width <= 0)
        return m_font;
    const qreal full = m_font.pointSizeF();
    QFont font = m_font;
    for (qreal scale = 1.0; scale >= m_smallest - 1e-9; scale -= 0.05) {
        font.setPointSizeF(full * std::max(scale, m_smallest));
        if (measure(text(), font, width).first <= m_lines && !breaksWords(text(), font, width))
            return font;
    }
    font.setPointSizeF(full * m_smallest);
    return font;
}

qreal ShrinkingHeadline::drawnPointSize() const
{
    return font().pointSizeF();
}

int ShrinkingHeadline::heightForWidth(int width) const
{
    const QFont font = fittedFont(width);
    const auto [lines, height] = measure(text(), font, width);
    if (lines <= m_lines)
        return int(std::ceil(height));
    return int(std::ceil(QFontMetricsF(font).lineSpacing() * m_lines));
}

QSize ShrinkingHeadline::sizeHint() const
{
    const int w = width() > 0 ? width() : 264;
    return QSize(w, heightForWidth(w));
}

QSize ShrinkingHeadline::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width() > 0 ? width() : 264));
}

void ShrinkingHeadline::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ShrinkingHeadline::refit()
{
    // The height comes from heightForWidth alone, which never looks at the current font or
    // size: a size asked for before the first layout is the size the headline takes then.
    const QFont font = fittedFont(width() > 0 ? width() : 264);
    if (font != this->font())
        setFont(font);
    // Once a layout has given it its width, room beyond its lines (a window that has not shrunk
    // yet after the text did) is never grown into. Before that the width is a placeholder and
    // says nothing.
    setMaximumHeight(testAttribute(Qt::WA_Resized) ? heightForWidth(width()) : QWIDGETSIZE_MAX);
}

NudgeFrame::NudgeFrame(Mood mood, const QString &headline, const QString &bodyText, const QColor &fill,
    std::optional<Guest> guest, QWidget *parent)
    : PanelChrome(fill, 16, parent)
{
    setFixedWidth(cardWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(18, 18, 18, 18);
    stack->setSpacing(0);
    // No constraint: a layout-set minimum is measured at the narrowest width, where the wrapped
    // text is tallest, and would keep the card from taking its own (shorter) size at 300.
    stack->setSizeConstraint(QLayout::SetNoConstraint);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    if (guest) {
        // The guest's drawing takes the place of the eyes.
        auto *art = new GuestView(*guest, this);
        art->setBlink(false);
        art->setFixedSize(48, 58);
        m_guestArt = art;
        header->addWidget(m_guestArt, 0, Qt::AlignTop);
    } else {
        m_eyes = new Eyes(this);
        m_eyes->setFixedSize(52, 36);
        m_eyes->setMood(mood);
        m_eyes->setBlink(false);
        header->addWidget(m_eyes, 0, Qt::AlignTop);
    }
    header->addStretch(1);
    header->addWidget(new Wordmark(16, Palette::ink(), this), 0, Qt::AlignTop);
    stack->addLayout(header);

    m_headline = new ShrinkingHeadline(Fonts::headline(46), 2, 0.5, this);
    QPalette ink = m_headline->palette();
    ink.setColor(QPalette::WindowText, Palette::ink());
    m_headline->setPalette(ink);
    m_headline->setHeadline(headline);
    stack->addSpacing(8);
    stack->addWidget(m_headline);

    m_body = new QLabel(this);
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setFont(Fonts::ui(13));
    QPalette soft = m_body->palette();
    soft.setColor(QPalette::WindowText, Palette::inkSoft());
    m_body->setPalette(soft);
    m_body->setText(bodyText);
    stack->addSpacing(2);
    stack->addWidget(m_body);

    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    stack->addLayout(m_content);
}

void NudgeFrame::setMood(Mood mood)
{
    if (m_eyes)
        m_eyes->setMood(mood);
}

void NudgeFrame::setHeadline(const QString &headline)
{
    m_headline->setHeadline(headline);
}

void NudgeFrame::setBodyText(const QString &bodyText)
{
    if (m_body->text() != bodyText)
        m_body->setText(bodyText);
}

QSize NudgeFrame::sizeHint() const
{
    // The layout's own hint measures wrapped labels at a width of their choosing; the card's
    // width is fixed, so its height is the one at that width.
    return QSize(cardWidth, layout()->totalHeightForWidth(cardWidth));
}

QSize NudgeFrame::minimumSizeHint() const
{
    return sizeHint();
}
