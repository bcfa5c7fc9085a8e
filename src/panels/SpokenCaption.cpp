/*
 * Lays out and paints a symbol beside wrapped, quoted text on a rounded strip. Measuring and
 * painting share one path: textSize wraps the text into the room left, symbolRect and textRect
 * place the two parts from it, and both heightForWidth and paintEvent use those boxes. The font
 * and flags must therefore stay the same for both, or the height would no longer fit the drawn
 * lines.
 */
#include "panels/SpokenCaption.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {
constexpr qreal sideMargin = 10;
constexpr qreal topMargin = 8;
constexpr qreal spacing = 7;
constexpr qreal symbolPoints = 10;
// The symbol sits a little lower than the first line's top, in line with its letters.
constexpr qreal symbolDrop = 3;
constexpr qreal captionRadius = 9;

QFont captionFont()
{
    QFont font = Fonts::ui(13, QFont::DemiBold);
    font.setItalic(true);
    return font;
}
} // namespace

SpokenCaption::SpokenCaption(const QString &text, bool centered, const QString &symbol, QWidget *parent)
    : QWidget(parent)
    , m_centered(centered)
    , m_symbol(symbol)
{
    setFont(captionFont());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setText(text);
}

void SpokenCaption::setText(const QString &text)
{
    // The accessible name is still empty on the constructor's call, so even an empty first text
    // gets past this check and sets the name.
    if (text == m_text && !accessibleName().isEmpty())
        return;
    m_text = text;
    setAccessibleName(spoken(text));
    // New words may wrap to another number of lines, so the layout has to ask for the height
    // again.
    updateGeometry();
    update();
}

QString SpokenCaption::quoted(const QString &text)
{
    return QStringLiteral("“") + text + QStringLiteral("”");
}

QString SpokenCaption::spoken(const QString &text)
{
    return QStringLiteral("ZU! says: ") + text;
}

int SpokenCaption::textFlags() const
{
    return Qt::TextWordWrap | (m_centered ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop;
}

QSizeF SpokenCaption::textSize(qreal room) const
{
    const QFontMetricsF metrics(font());
    // The height of 1e6 leaves wrapping bound by width alone, and the floor of 1 keeps the box
    // valid when the margins use up a narrow width.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max<qreal>(room, 1), 1e6), textFlags(), quoted(m_text));
    // A pixel to spare: drawn into a box exactly as wide as its longest line, the text may wrap
    // once more than it was measured to, and its last line would be cut.
    return { std::min(std::ceil(box.width()) + 1, std::max<qreal>(room, 1)), std::ceil(box.height()) };
}

QRectF SpokenCaption::symbolRect(int width) const
{
    const QSizeF symbol = Symbol::size(symbolPoints);
    const qreal room = width - 2 * sideMargin - symbol.width() - spacing;
    const QSizeF text = textSize(room);
    const qreal content = symbol.width() + spacing + text.width();
    // Symbol, gap and text are centred as one block: at width 264, a symbol 12 wide and text 100
    // wide make 119, so the block starts at 72.5.
    const qreal left = m_centered ? (width - content) / 2 : sideMargin;
    return { QPointF(left, topMargin + symbolDrop), symbol };
}

QRectF SpokenCaption::textRect(int width) const
{
    const QRectF symbol = symbolRect(width);
    const qreal room = width - 2 * sideMargin - symbol.width() - spacing;
    return { QPointF(symbol.right() + spacing, topMargin), textSize(room) };
}

int SpokenCaption::heightForWidth(int width) const
{
    const qreal symbolBottom = symbolRect(width).bottom();
    const qreal textBottom = textRect(width).bottom();
    return int(std::ceil(std::max(symbolBottom, textBottom) + topMargin));
}

QSize SpokenCaption::sizeHint() const
{
    const int w = width() > 0 ? width() : 264;
    return { w, heightForWidth(w) };
}

QSize SpokenCaption::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout narrow the strip, while the height still covers the text
    // at the current width; 264 stands in until there is one.
    return { 0, heightForWidth(width() > 0 ? width() : 264) };
}

void SpokenCaption::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect()), captionRadius, captionRadius);
    QColor fill = Palette::lime();
    fill.setAlphaF(0.55);
    painter.fillPath(strip, fill);

    const QRectF symbol = symbolRect(width());
    Symbol::draw(painter, m_symbol, symbol.center(), symbolPoints, Palette::inkSoft());
    painter.setFont(font());
    painter.setPen(Palette::ink());
    painter.drawText(textRect(width()), textFlags(), quoted(m_text));
}
