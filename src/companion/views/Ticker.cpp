/*
 * Draws session progress as a ruler with a knob and reports the same figure to screen readers. The
 * static functions turn a progress and a size into fill, knob and mark positions, and paintEvent
 * calls them with the current size, so a setter only stores its value and asks for a repaint.
 * Progress is stored as given and held to its range where it is used, except in the spoken text.
 * The accessible object keeps no copy: it asks the widget each time it is queried.
 */
#include "companion/views/Ticker.h"

#include "companion/views/Palette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <mutex>

namespace {

constexpr qreal tickerHeight = 14;
constexpr qreal knobSide = 12;
constexpr qreal knobRing = 1.5;

// A read-only progress bar: its value, in percent of the session, is what the bus reads when a
// reader asks.
class TickerAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TickerAccessible(Ticker *ticker)
        : QAccessibleWidget(ticker, QAccessible::ProgressBar)
    { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The value interface is a second base class at its own address, so the cast has to happen
        // before the pointer becomes void; a plain `this` would point at the wrong base.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QVariant currentValue() const override
    {
        // Truncated, so 0.999 reads as 99 and 100 is reached only at full progress.
        return std::trunc(100 * Ticker::clamped(static_cast<const Ticker *>(widget())->progress()));
    }
    void setCurrentValue(const QVariant &) override { }
    QVariant maximumValue() const override { return 100.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.0; }

    QString text(QAccessible::Text kind) const override
    {
        const auto *ticker = static_cast<const Ticker *>(widget());
        switch (kind) {
        case QAccessible::Name:
            return QStringLiteral("Session progress");
        case QAccessible::Value:
            return Ticker::accessibleValue(ticker->progress());
        default:
            return QAccessibleWidget::text(kind);
        }
    }
    // The marks and knob are paint, not widgets, so a reader finds one element with nothing
    // inside.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
};

QAccessibleInterface *tickerFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("Ticker")) {
        if (auto *ticker = qobject_cast<Ticker *>(object))
            return new TickerAccessible(ticker);
    }
    // Null tells Qt that this factory does not serve the object, and other factories get their
    // turn.
    return nullptr;
}

} // namespace

Ticker::Ticker(double progress, int ticks, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_progress(progress)
    , m_ticks(std::max(ticks, 0))
    , m_accent(accent)
{
    // Factories are installed for the whole process, so the first ticker does it for all later
    // ones.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(tickerFactory); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(tickerHeight));
}

void Ticker::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    // The bus is not told: a reader speaks a progress bar's every new value, over whatever it is
    // reading. The value is there when asked for.
    update();
}

void Ticker::setTicks(int ticks)
{
    m_ticks = std::max(ticks, 0);
    update();
}

void Ticker::setAccent(const QColor &accent)
{
    m_accent = accent;
    update();
}

double Ticker::clamped(double progress)
{
    // NaN fails both range comparisons and would be returned unchanged, so it is tested by name.
    if (std::isnan(progress) || progress < 0)
        return 0;
    return progress > 1 ? 1 : progress;
}

qreal Ticker::fillWidth(double progress, qreal width)
{
    return clamped(progress) * width;
}

qreal Ticker::knobCentre(double progress, qreal width)
{
    // Keeps the whole knob inside the widget: at width 160 the centre stays between 6 and 154,
    // though the fill itself runs from 0 to 160.
    return std::min(width - knobSide / 2, std::max(knobSide / 2, fillWidth(progress, width)));
}

QList<QRectF> Ticker::tickMarks(int ticks, qreal width, qreal height)
{
    QList<QRectF> marks;
    const int count = std::max(ticks, 0);
    // Both ends get a mark, so 4 ticks over 160 give five, at 0, 40, 80, 120 and 160; the clamp
    // below moves the outer two to 0.5 and 159.5 so their full width shows.
    for (int i = 0; i <= count; ++i) {
        // With no ticks there is one mark, at the start.
        const qreal x = count == 0 ? 0 : i * width / count;
        const qreal centre = std::min(width - 0.5, std::max(0.5, x));
        const qreal tall = i % 3 == 0 ? 8 : 4;
        marks.append(QRectF(centre - 0.5, height / 2 - tall / 2, 1, tall));
    }
    return marks;
}

QString Ticker::accessibleValue(double progress)
{
    // The range is checked before the cast below because converting a double that does not fit an
    // integer is undefined. The lower limit itself fits and is let through.
    const double percent = std::trunc(progress * 100);
    // 2^63 is the first value a 64-bit integer cannot hold.
    if (!std::isfinite(percent) || percent >= 9223372036854775808.0 || percent < -9223372036854775808.0)
        return QStringLiteral("0 percent");
    return QString::number(static_cast<qint64>(percent)) + QStringLiteral(" percent");
}

QSize Ticker::sizeHint() const
{
    return QSize(160, int(tickerHeight));
}

QSize Ticker::minimumSizeHint() const
{
    return QSize(int(knobSide), int(tickerHeight));
}

void Ticker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();

    painter.fillRect(QRectF(0, h / 2 - 0.5, w, 1), Palette::line());
    for (const QRectF &mark : tickMarks(m_ticks, w, h))
        painter.fillRect(mark, Palette::inkFaint());
    const qreal fill = fillWidth(m_progress, w);
    painter.fillRect(QRectF(0, h / 2 - 1, fill, 2), Palette::ink());

    const QRectF knob(knobCentre(m_progress, w) - knobSide / 2, h / 2 - knobSide / 2, knobSide, knobSide);
    QPainterPath disc;
    disc.addEllipse(knob);
    painter.fillPath(disc, m_accent);
    // A stroke is centred on its path, so moving the path in by half the ring's width puts the
    // ring's outer edge on the disc's edge.
    const qreal inset = knobRing / 2;
    QPainterPath ring;
    ring.addEllipse(knob.adjusted(inset, inset, -inset, -inset));
    painter.strokePath(ring, QPen(Palette::ink(), knobRing));
}
