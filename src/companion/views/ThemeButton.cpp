/*
 * Holds what the themed buttons share: measuring and painting a label with an optional symbol,
 * dimming, and deciding when the focus ring shows. paintEvent() leaves the look to the subclass's
 * paintFace(), which can call paintLabel(), and puts the ring on top. labelSize() serves both the
 * size hints and the painting, so the two agree on the label's extent. The ring depends on
 * m_byPointer, which the focus, mouse and key handlers keep up to date before passing the event to
 * the base class.
 */
#include "companion/views/ThemeButton.h"

#include "companion/views/FocusRing.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

ThemeButton::ThemeButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

void ThemeButton::setSymbol(const QString &name, bool trailing)
{
    m_symbol = name;
    m_symbolTrailing = trailing;
    updateGeometry();
    update();
}

void ThemeButton::setSymbolStyle(qreal points, qreal gap)
{
    m_symbolPoints = points;
    m_symbolGap = gap;
    updateGeometry();
    update();
}

QFont ThemeButton::labelFont() const
{
    QFont font = Fonts::ui(labelPoints(), labelWeight());
    // The spacing is part of the font, so measuring and drawing both include it.
    if (tracking() != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking());
    return font;
}

// A 60 wide text with a 12 point symbol (15 square) and a gap of 6 measures 81; without text the
// gap drops out and the width is 15. A name that Symbol doesn't know still takes its room.
QSizeF ThemeButton::labelSize() const
{
    const QFontMetricsF metrics(labelFont());
    QSizeF size(text().isEmpty() ? 0 : metrics.horizontalAdvance(text()), metrics.height());
    if (!m_symbol.isEmpty()) {
        const QSizeF symbolSize = Symbol::size(symbolPoints());
        size.rwidth() += symbolSize.width() + (text().isEmpty() ? 0 : m_symbolGap);
        size.rheight() = std::max(size.height(), symbolSize.height());
    }
    return size;
}

void ThemeButton::paintLabel(QPainter &painter, const QRectF &rect, const QColor &colour, bool underline) const
{
    const QSizeF whole = labelSize();
    // Symbol, gap and text are centred as one block. With the 81 wide label in a rectangle 100
    // wide starting at 0, x is 9.5, a leading symbol is centred at 17 and the text starts at 30.5.
    // Nothing is shortened, so a narrower rectangle is overrun equally on both sides.
    qreal x = rect.center().x() - whole.width() / 2;
    const qreal midY = rect.center().y();
    const qreal points = symbolPoints();
    const qreal symbolWidth = m_symbol.isEmpty() ? 0 : Symbol::size(points).width();
    const qreal gap = (m_symbol.isEmpty() || text().isEmpty()) ? 0 : m_symbolGap;
    if (!m_symbol.isEmpty() && !m_symbolTrailing) {
        Symbol::draw(painter, m_symbol, QPointF(x + symbolWidth / 2, midY), points, colour);
        x += symbolWidth + gap;
    }
    if (!text().isEmpty()) {
        QFont font = labelFont();
        font.setUnderline(underline);
        const QFontMetricsF metrics(font);
        const qreal width = metrics.horizontalAdvance(text());
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QRectF(x, midY - metrics.height() / 2, width, metrics.height()),
            Qt::AlignCenter | Qt::TextSingleLine, text());
        x += width + gap;
    }
    if (!m_symbol.isEmpty() && m_symbolTrailing)
        Symbol::draw(painter, m_symbol, QPointF(x + symbolWidth / 2, midY), points, colour);
}

bool ThemeButton::showsFocusRing() const
{
    return hasFocus() && !m_byPointer;
}

QColor ThemeButton::focusColour() const
{
    return Palette::ink();
}

void ThemeButton::paintEvent(QPaintEvent *)
{
    const qreal alpha = opacity();
    if (alpha >= 1) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFace(painter);
        if (showsFocusRing())
            FocusRing::draw(painter, focusShape(), focusColour());
        return;
    }
    // Dimming is for the button as one picture: a border or label over the fill must not show
    // through it, so the face is drawn apart and laid down once at the opacity.
    const qreal ratio = devicePixelRatioF();
    // Sized in physical pixels, with the ratio set on the image, so the dimmed face is as sharp as
    // one painted directly.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels.
    layer.fill(Qt::transparent);
    {
        // The scope ends this painter before the layer is drawn from.
        QPainter face(&layer);
        face.setRenderHint(QPainter::Antialiasing);
        paintFace(face);
    }
    QPainter painter(this);
    painter.setOpacity(alpha);
    painter.drawImage(QPointF(0, 0), layer);
    // The opacity is still set on this painter when the ring is drawn, as it was for the face.
    if (showsFocusRing())
        FocusRing::draw(painter, focusShape(), focusColour());
}

void ThemeButton::changeEvent(QEvent *event)
{
    // A disabled container dims its buttons: their enabled state changes without a call on them.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QAbstractButton::changeEvent(event);
}

// Other reasons, such as Tab or a setFocus() call in code, count as keyboard use and bring the
// ring back.
void ThemeButton::focusInEvent(QFocusEvent *event)
{
    // The window coming back to the front keeps whatever brought the keyboard here before.
    if (event->reason() == Qt::MouseFocusReason)
        m_byPointer = true;
    else if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        m_byPointer = false;
    update();
    QAbstractButton::focusInEvent(event);
}

void ThemeButton::focusOutEvent(QFocusEvent *event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

void ThemeButton::mousePressEvent(QMouseEvent *event)
{
    // A press on a button reached by Tab hides its ring, though the focus stays.
    if (!m_byPointer) {
        m_byPointer = true;
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void ThemeButton::keyPressEvent(QKeyEvent *event)
{
    // The first key after a click shows the ring again, as the keyboard is back in use.
    if (m_byPointer && hasFocus()) {
        m_byPointer = false;
        update();
    }
    QAbstractButton::keyPressEvent(event);
}

QSize ThemeButton::framedSizeHint(qreal sidePadding, qreal minimumHeight) const
{
    // The minimum height gives way to a taller label. An 81 wide label with 14 of padding on each
    // side asks for 109.
    const QSizeF label = labelSize();
    return QSize(
        int(std::ceil(label.width() + 2 * sidePadding)), int(std::ceil(std::max(minimumHeight, label.height()))));
}

QSize ThemeButton::framedMinimumSizeHint(qreal sidePadding, qreal minimumHeight) const
{
    // Leaves out the side padding, so a tight layout can squeeze that away before it cuts into the
    // label; the height stays the same.
    return QSize(int(std::ceil(labelSize().width())), framedSizeHint(sidePadding, minimumHeight).height());
}
