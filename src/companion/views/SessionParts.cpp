/*
 * Supplies the small widgets and layout helpers from which screens are put together. The text
 * widgets follow one pattern: a setter returns early when nothing changed, otherwise stores the
 * value, updates the accessible name and asks for a new layout or repaint. The helpers build a
 * column whose gaps are all explicit, and tabInLayoutOrder() then walks the finished screen to set
 * the keyboard order, so it has to run after the widgets are in place.
 */
#include "companion/views/SessionParts.h"

#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/SpokenText.h"
#include "companion/views/StatusPill.h"
#include "companion/views/Symbol.h"
#include "companion/views/Wordmark.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

// --- TickingText

TickingText::TickingText(const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
}

void TickingText::setText(const QString &text)
{
    if (text == m_text)
        return;
    // Only a change in the number of characters asks for a new layout: 12:41 to 12:40 just
    // repaints, while 10:00 to 9:59 also resizes. This relies on a font in which texts of equal
    // length are equally wide, as with fixed-width digits.
    const bool resized = text.size() != m_text.size();
    m_text = text;
    setAccessibleName(spokenText(m_prefix + m_text));
    if (resized)
        updateGeometry();
    update();
}

void TickingText::setSpokenPrefix(const QString &prefix)
{
    m_prefix = prefix;
    setAccessibleName(m_prefix + m_text);
}

QSize TickingText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text) + 1, metrics.height());
}

void TickingText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    // Right alignment keeps the last characters still if the widget is wider than its text.
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
}

// --- SymbolIcon

SymbolIcon::SymbolIcon(const QString &name, qreal points, const QColor &color, QWidget *parent)
    : QLabel(parent)
    , m_points(points)
    , m_color(color)
{
    // The box depends on the point size alone, so changing the symbol later never moves its
    // neighbours.
    const QSizeF box = Symbol::size(points);
    setFixedSize(int(std::ceil(box.width())), int(std::ceil(box.height())));
    setName(name);
}

void SymbolIcon::setName(const QString &name)
{
    // The pixmap test matters for the first call: an icon made with an empty name already matches
    // m_name, yet has nothing to show.
    if (name == m_name && !pixmap().isNull())
        return;
    m_name = name;
    setPixmap(Symbol::pixmap(name, m_points, m_color, devicePixelRatioF()));
}

// --- ClampedLabel

ClampedLabel::ClampedLabel(int maxLines, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(parent)
    , m_maxLines(std::max(1, maxLines))
{
    setTextFormat(Qt::PlainText);
    setFont(font);
    setColor(color);
    setWordWrap(m_maxLines > 1);
    // Ignored lets the layout choose the width regardless of the text, which is then cut to fit
    // that width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ClampedLabel::setFullText(const QString &text)
{
    // Equal text is skipped only if the stored text and the shown text are also both empty or both
    // filled; otherwise the label is clamped again.
    if (text == m_full && !text.isEmpty() == !QLabel::text().isEmpty())
        return;
    m_full = text;
    // The name holds the full text, so a screen reader also gets the words that are cut from view.
    setAccessibleName(spokenText(text));
    reclamp();
}

void ClampedLabel::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    setPalette(palette);
}

// Returns text that fits in maxLines lines of the given width. It lays the words out once, repeats
// that with broken words if one was too wide, then squeezes everything from the last allowed line
// onwards into that line. The mode applies to the single-line case only; several lines are always
// cut at the end.
QString ClampedLabel::clamp(const QString &text, const QFont &font, int width, int maxLines, Qt::TextElideMode mode)
{
    const QFontMetrics metrics(font);
    // A label without a width yet cannot be measured, so the text passes through whole until a
    // resize clamps it.
    if (width <= 0)
        return text;
    if (maxLines <= 1)
        return metrics.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), mode, width);
    // A line feed of the text ends its line here too.
    QString laid = text;
    // QTextLayout breaks lines at this separator. One character replaces one, so positions do not
    // shift.
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The lines up to the last one shown, and where the text of that last one starts. A word wider
    // than a line runs past it unless the words may be broken anywhere.
    struct Lines
    {
        QStringList lines;
        qsizetype lastStart = 0;
        bool overflows = false;
    };
    auto layOut = [&](QTextOption::WrapMode wrap) {
        Lines laidOut;
        QTextLayout layout(laid, font);
        QTextOption option;
        option.setWrapMode(wrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // With whole-word wrapping, a line wider than its limit means that a single word did
            // not fit.
            laidOut.overflows = laidOut.overflows || line.naturalTextWidth() > width;
            // The last allowed line gets only a placeholder and its starting position. Its words
            // are settled below, where the text left over is known.
            if (laidOut.lines.size() == maxLines - 1) {
                laidOut.lastStart = line.textStart();
                laidOut.lines << QString();
                break;
            }
            laidOut.lines << laid.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return laidOut;
    };
    // Words are kept whole where they fit; only a word wider than a line is broken inside it, so
    // the lines hold the text in order and never run past the width.
    Lines laidOut = layOut(QTextOption::WordWrap);
    const bool brokenWords = laidOut.overflows;
    if (brokenWords)
        laidOut = layOut(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QStringList &lines = laidOut.lines;
    const qsizetype lastStart = laidOut.lastStart;
    // Fewer lines than allowed means nothing is cut, and the original text goes back for QLabel to
    // wrap. Broken words are the exception: QLabel wraps at words only, so the breaks must be
    // written into the text.
    if (lines.size() < maxLines)
        return brokenWords ? lines.join(QLatin1Char('\n')) : text;
    // With two lines allowed and text that needs five, line one is kept and lines two to five
    // become this one string, which is then shortened to the width.
    const QString rest = laid.mid(lastStart).trimmed().replace(QChar::LineSeparator, QLatin1Char(' '));
    if (metrics.horizontalAdvance(rest) <= width) {
        lines.last() = rest;
        return lines.join(QLatin1Char('\n'));
    }
    lines.last() = metrics.elidedText(rest, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

QSize ClampedLabel::minimumSizeHint() const
{
    // Zero width lets the label shrink below its longest word.
    return QSize(0, QLabel::minimumSizeHint().height());
}

int ClampedLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return QLabel::heightForWidth(width);
    const QMargins around = contentsMargins();
    // The layout asks about widths the label does not have yet, so the text is clamped for the
    // proposed width rather than the present one. At least 1 is used, because clamp() returns the
    // text uncut for zero or less.
    const int inner = std::max(1, width - around.left() - around.right() - 2 * margin());
    const QString shown = clamp(m_full, font(), inner, m_maxLines, m_mode);
    if (shown.isEmpty())
        return QLabel::heightForWidth(width);
    const QRect lines = fontMetrics().boundingRect(QRect(0, 0, inner, QWIDGETSIZE_MAX), Qt::TextWordWrap, shown);
    return lines.height() + around.top() + around.bottom() + 2 * margin();
}

void ClampedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    reclamp();
}

void ClampedLabel::reclamp()
{
    const QString shown = clamp(m_full, font(), contentsRect().width(), m_maxLines, m_mode);
    // Setting text can cause a new layout, and so another resize that leads back here; skipping
    // equal text ends that circle.
    if (shown != text())
        setText(shown);
}

// --- StackedHeadline

StackedHeadline::StackedHeadline(const QStringList &lines, qreal size, qreal spacing, QWidget *parent)
    : StackedHeadline(lines, Fonts::headline(size), spacing, parent)
{ }

StackedHeadline::StackedHeadline(const QStringList &lines, const QFont &font, qreal spacing, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_spacing(spacing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setLines(lines);
}

void StackedHeadline::setTuck(int pixels)
{
    // The tuck is taken off the height reported in sizeHint(), so what follows moves up by that
    // many pixels while the lines are painted as before.
    m_tuck = pixels;
    updateGeometry();
}

void StackedHeadline::setLines(const QStringList &lines)
{
    if (lines == m_lines)
        return;
    m_lines = lines;
    setAccessibleName(lines.join(QLatin1Char(' ')));
    updateGeometry();
    update();
}

QSize StackedHeadline::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    qreal width = 0;
    for (const QString &line : m_lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    // Must match the step between baselines in paintEvent(). Three lines of height 40 with spacing
    // −6 need 40 + 2 × 34 = 108. The lower bound stops an empty list from giving a negative step
    // count.
    const qreal steps = std::max<qsizetype>(0, m_lines.size() - 1) * (metrics.height() + m_spacing);
    return QSize(int(std::ceil(width)), int(std::ceil(metrics.ascent() + steps + metrics.descent())) - m_tuck);
}

void StackedHeadline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(m_font);
    painter.setPen(Palette::ink());
    const QFontMetricsF metrics(m_font);
    // A negative spacing pulls each line up under the one before it.
    qreal baseline = metrics.ascent();
    for (const QString &line : m_lines) {
        painter.drawText(QPointF(0, baseline), line);
        baseline += metrics.height() + m_spacing;
    }
}

// --- RoundedBox

RoundedBox::RoundedBox(const QColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{ }

void RoundedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

// --- InfoRow

InfoRow::InfoRow(QWidget *parent)
    : RoundedBox(Palette::paperDeep(), 8, parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(8);
    m_icon = new SymbolIcon(QString(), 11, Palette::inkSoft(), this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = SessionParts::label(Fonts::ui(11.5), Palette::inkSoft(), this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
}

void InfoRow::set(const QString &symbol, const QString &text)
{
    m_icon->setName(symbol);
    SessionParts::setText(m_text, text);
}

QString InfoRow::text() const
{
    return m_text->text();
}

QString InfoRow::symbol() const
{
    return m_icon->name();
}

// --- helpers

namespace SessionParts {

QLabel *label(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Tasks, titles and names come from outside: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

void setText(QLabel *label, const QString &text)
{
    // Equal text is not set again, which spares the label a needless new layout.
    if (label->text() != text)
        label->setText(text);
    speakAs(label, text);
}

namespace {

// Declared ahead because the two overloads call each other: layouts hold widgets, and widgets hold
// layouts.
void collectStops(QWidget *widget, QWidget *screen, QList<QWidget *> &stops, QSet<QWidget *> &seen);

void collectStops(QLayout *layout, QWidget *screen, QList<QWidget *> &stops, QSet<QWidget *> &seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        // An item may be a widget, a nested layout or plain space; space is passed over.
        QLayoutItem *item = layout->itemAt(i);
        if (QWidget *widget = item->widget())
            collectStops(widget, screen, stops, seen);
        else if (QLayout *inner = item->layout())
            collectStops(inner, screen, stops, seen);
    }
}

void collectStops(QWidget *widget, QWidget *screen, QList<QWidget *> &stops, QSet<QWidget *> &seen)
{
    // A laid-out widget is met twice, through its layout and again among its parent's children,
    // and the set keeps the first meeting. Separate windows are left out, as they have a focus
    // chain of their own.
    if (seen.contains(widget) || (widget != screen && widget->isWindow()))
        return;
    seen.insert(widget);
    // Visibility is not asked, so controls that are hidden now also get their place in the order.
    if (widget != screen && (widget->focusPolicy() & Qt::TabFocus || widget->focusProxy())) {
        stops << widget;
        // A field or a spin box is one stop, whatever it is made of.
        if (widget->focusProxy() || widget->children().isEmpty())
            return;
    }
    if (QLayout *layout = widget->layout())
        collectStops(layout, screen, stops, seen);
    // Children placed by hand, outside any layout, come after the laid-out ones.
    for (QObject *child : widget->children()) {
        if (auto *inner = qobject_cast<QWidget *>(child))
            collectStops(inner, screen, stops, seen);
    }
}

} // namespace

void tabInLayoutOrder(QWidget *screen)
{
    QList<QWidget *> stops;
    QSet<QWidget *> seen;
    collectStops(screen, screen, stops, seen);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops.at(i - 1), stops.at(i));
    // Qt takes the chain for a ring and leaves alone a stop that already follows the last one
    // round it: a stop made before the first still comes first after the screen itself, where
    // the keyboard lands (a window's first Tab, the card key). Each such stop is taken out and
    // put back after the one it follows.
    for (qsizetype turn = 0; turn < stops.size(); ++turn) {
        QWidget *lead = screen->nextInFocusChain();
        // Finds the first of our stops that Tab reaches after the screen, passing widgets that are
        // not stops.
        while (lead != screen && !stops.contains(lead))
            lead = lead->nextInFocusChain();
        const qsizetype at = stops.indexOf(lead);
        // Zero means the right stop leads; −1 means the walk came back to the screen without
        // finding one.
        if (at <= 0)
            break;
        // Take stops A, B, C and a chain of screen, C, A, B. The first call moves C behind A,
        // giving A, C, B, so the second is no longer ignored and yields A, B, C. The next turn
        // finds A in front and stops.
        QWidget::setTabOrder(stops.first(), lead);
        QWidget::setTabOrder(stops.at(at - 1), lead);
    }
}

void setShown(QWidget *widget, bool shown)
{
    // isVisible() is false for everything on a hidden screen. This asks instead whether the widget
    // would show if its parent did, so the comparison also holds before the screen appears.
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

QVBoxLayout *column(QWidget *screen)
{
    auto *column = new QVBoxLayout(screen);
    column->setContentsMargins(18, 18, 18, 18);
    // No automatic spacing: the gaps come from the amounts passed to add() and optional().
    column->setSpacing(0);
    return column;
}

QHBoxLayout *header(QWidget *screen, QWidget *pill)
{
    // The row has no parent, so the caller has to put it into a layout, which then owns it.
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new Wordmark(20, Palette::ink(), screen), 0, Qt::AlignVCenter);
    row->addWidget(pill, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return row;
}

void add(QVBoxLayout *column, QWidget *widget, int above, Qt::Alignment alignment)
{
    if (above != 0)
        column->addSpacing(above);
    column->addWidget(widget, 0, alignment);
}

void add(QVBoxLayout *column, QLayout *layout, int above)
{
    if (above != 0)
        column->addSpacing(above);
    column->addLayout(layout);
}

// Puts the gap inside a holder, as its top margin, so hiding the returned holder removes widget
// and gap together. Hiding only the widget would leave the margin, and a gap made by add() would
// stay in the column.
QWidget *optional(QVBoxLayout *column, QWidget *widget, int above)
{
    auto *holder = new QWidget(widget->parentWidget());
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, above, 0, 0);
    box->setSpacing(0);
    widget->setParent(holder);
    box->addWidget(widget);
    column->addWidget(holder);
    return holder;
}

} // namespace SessionParts
