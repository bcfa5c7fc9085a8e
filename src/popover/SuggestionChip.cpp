/*
 * Paints an offer by hand around its single child, the capsule button. setContent takes in new
 * texts, sizes the button to its title, tells the layout and repaints; placeAction pins the button
 * to the right, and paintEvent fits the texts into the room left of it. sizeHint and paintEvent
 * both measure through columnHeight, so the height asked for matches the lines drawn.
 */
#include "popover/SuggestionChip.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/MicroLabel.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {

// Space left of the badge and right of the capsule.
constexpr qreal chipPadding = 10;
constexpr qreal endPadding = 7;
constexpr qreal badge = 22;
constexpr qreal gap = 9;

QFont captionFont()
{
    QFont font = Fonts::ui(9.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}
QFont textFont()
{
    return Fonts::ui(12.5, QFont::DemiBold);
}
QFont detailFont()
{
    return Fonts::ui(11);
}
QFont actionFont()
{
    return Fonts::ui(11.5, QFont::Bold);
}

} // namespace

ChipAction::ChipAction(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize ChipAction::sizeHint() const
{
    // Measured in the font paintEvent draws with, plus 10 on each side, and rounded up so the
    // title does not lose a fraction.
    const qreal width = QFontMetricsF(actionFont()).horizontalAdvance(text()) + 20;
    return QSize(int(std::ceil(width)), 24);
}

void ChipAction::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), height() / 2.0), Palette::ink());
    painter.setFont(actionFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        const QRectF inner = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
        FocusRing::draw(painter, continuousRoundedRect(inner, inner.height() / 2), Qt::white);
    }
}

SuggestionChip::SuggestionChip(const QString &symbol, const QString &label, const QString &text,
    const std::optional<QString> &detail, const QString &action, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Made before setContent runs, which compares with the button's title and resizes it.
    m_action = new ChipAction(this);
    connect(m_action, &ChipAction::clicked, this, &SuggestionChip::performed);
    setContent(symbol, label, text, detail, action);
}

void SuggestionChip::setContent(const QString &symbol, const QString &label, const QString &text,
    const std::optional<QString> &detail, const QString &action)
{
    // Unchanged content costs no new layout or repaint, so the same content may be passed again
    // and again.
    if (symbol == m_symbol && label == m_label && text == m_text && detail == m_detail && action == m_action->text())
        return;
    m_symbol = symbol;
    m_label = label;
    m_text = text;
    m_detail = detail;
    m_action->setText(action);
    m_action->setAccessibleName(actionAccessibleName(action, text));
    m_action->resize(m_action->sizeHint());
    setAccessibleName(caption() + QStringLiteral(" ") + text);
    // A detail line that comes or goes changes the height hint, so the layout has to ask for it
    // again.
    updateGeometry();
    placeAction();
    update();
}

QString SuggestionChip::caption() const
{
    return MicroLabel::shown(m_label);
}

std::optional<QString> SuggestionChip::shownDetail() const
{
    return detailShown(m_detail, m_text);
}

QString SuggestionChip::actionAccessibleName(const QString &action, const QString &text)
{
    return action + QStringLiteral(": ") + text;
}

std::optional<QString> SuggestionChip::detailShown(const std::optional<QString> &detail, const QString &text)
{
    if (!detail || *detail == text)
        return std::nullopt;
    return detail;
}

qreal SuggestionChip::columnHeight() const
{
    // The 1 between lines matches the step the line lambda takes in paintEvent; change both
    // together or the column sits off centre.
    qreal height = QFontMetricsF(captionFont()).height() + 1 + QFontMetricsF(textFont()).height();
    if (shownDetail())
        height += 1 + QFontMetricsF(detailFont()).height();
    return height;
}

QSize SuggestionChip::sizeHint() const
{
    // The tallest of the texts, the badge and the capsule's 24 decides, so the chip asks for at
    // least 24 + 14 = 38.
    const qreal inner = std::max({ columnHeight(), badge, qreal(24) });
    return QSize(300, int(std::ceil(inner + 2 * endPadding)));
}

QSize SuggestionChip::minimumSizeHint() const
{
    return QSize(120, sizeHint().height());
}

void SuggestionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline, 1 wide, inside the widget and on pixel centres.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    painter.fillPath(shape, Palette::card());
    painter.setPen(QPen(Palette::line(), 1));
    painter.drawPath(shape);

    const qreal middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::lime());
    painter.drawEllipse(QPointF(chipPadding + badge / 2, middle), badge / 2, badge / 2);
    Symbol::draw(painter, m_symbol, QPointF(chipPadding + badge / 2, middle), 11, Palette::ink());

    const qreal left = chipPadding + badge + gap;
    // In a chip 300 wide with a capsule 80 wide, the capsule starts at 210 and the texts get 210 -
    // 4 - 41 = 165. Held at zero when the capsule leaves no room.
    const qreal room = std::max<qreal>(0, m_action->x() - 4 - left);
    qreal y = middle - columnHeight() / 2;
    // Draws one line at y and moves y below it, so the calls must run from top to bottom.
    auto line = [&](const QFont &font, const QColor &colour, const QString &text) {
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(left, y, room, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            metrics.elidedText(text, Qt::ElideRight, room));
        y += metrics.height() + 1;
    };
    line(captionFont(), Palette::inkSoft(), caption());
    line(textFont(), Palette::ink(), m_text);
    if (const std::optional<QString> detail = shownDetail())
        line(detailFont(), Palette::inkSoft(), *detail);
}

void SuggestionChip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAction();
}

void SuggestionChip::placeAction()
{
    // Runs for new content as well as on a resize, since a new title changes the capsule's width
    // while the chip may keep its size.
    const QSize size = m_action->sizeHint();
    m_action->setGeometry(
        width() - int(chipPadding) - size.width(), (height() - size.height()) / 2, size.width(), size.height());
}
