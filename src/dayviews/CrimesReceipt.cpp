/*
 * Turns a day's figures into a shop receipt. lines() lists what is printed from top to bottom,
 * layOut gives each line a font and a box and adds up the height, and paintLines draws the paper
 * and then the boxes. height(), paint() and image() all go through the same list and layout, so
 * the measured size matches what is drawn. A layout points into the list it was made from, so that
 * list has to stay alive and unchanged until painting is done. image() also keeps its last
 * picture, shared by all receipts.
 */
#include "dayviews/CrimesReceipt.h"

#include "companion/views/Fonts.h"
#include "dayviews/ReceiptPaper.h"
#include "engine/Fmt.h"
#include "platform/DatePatterns.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <limits>

namespace {

const QColor paperColour(255, 254, 249);

// Adds without wrapping round: a sum past either end of the range stays at that end. Overflow
// needs two numbers of the same sign, so the sign of b alone tells which end was passed.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

QString count(qint64 value)
{
    // Plain digits without the locale's grouping: 1234 prints as "1234".
    return QString::number(value);
}

QFont fontFor(const ReceiptLine &line)
{
    using Kind = ReceiptLine::Kind;
    switch (line.kind) {
    case Kind::title:
        return Fonts::mono(15, QFont::Black);
    case Kind::tagline:
    case Kind::heading:
    case Kind::closing:
        return Fonts::mono(10.5);
    case Kind::footer:
        return Fonts::mono(9.5);
    case Kind::row:
        return Fonts::mono(11.5, line.bold ? QFont::Bold : QFont::Normal);
    // For the two rules this is only a starting point: layOut replaces it with ruleFont's choice.
    default:
        return Fonts::mono(11.5);
    }
}

// The closing line wraps at words (or anywhere in a word longer than the line) and is never cut.
QStringList wrapped(const QString &text, const QFont &font, qreal width)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    // A line has no settled text range until its width is set, so the width comes before the text
    // is read. Trimming drops the space left at a break, which would otherwise push the centred
    // text to one side.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A rule shrinks to half its size before it is cut; it never wraps.
QFont ruleFont(const QString &text, qreal width)
{
    QFont font = Fonts::mono(11.5);
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural > width && natural > 0) {
        // For example, a rule 400 wide in a space of 260 is scaled by 0.65, to 7.475 points. One
        // 600 wide would need 0.43 but stops at 0.5, and paintLines clips what still sticks out.
        const qreal scale = std::max(0.5, width / natural);
        font.setPointSizeF(font.pointSizeF() * scale);
    }
    return font;
}

// One line placed on the paper: where it goes and the font it is drawn in.
struct Placed
{
    // Not owned: points into the list given to layOut.
    const ReceiptLine *line;
    QRectF box;
    QFont font;
    QStringList texts; // the closing line's wrapped lines
};

struct Layout
{
    QList<Placed> placed;
    qreal height = 0;
};

// Walks down the paper with y as the running top edge, starting 22 below the top; each line adds
// its space above, its height and its space below, and another 22 closes the paper. Text keeps 20
// from either side, so a width of 300 leaves 260 for content.
Layout layOut(const QList<ReceiptLine> &lines, qreal width)
{
    using Kind = ReceiptLine::Kind;
    const qreal left = 20;
    // A paper narrower than its two side margins gets empty boxes instead of negative widths.
    const qreal content = std::max<qreal>(0, width - 40);
    Layout result;
    qreal y = 22;
    for (const ReceiptLine &line : lines) {
        Placed placed { &line, {}, fontFor(line), {} };
        const QFontMetricsF metrics(placed.font);
        qreal above = 0;
        qreal below = 0;
        qreal height = metrics.height();
        switch (line.kind) {
        case Kind::title:
            break;
        case Kind::tagline:
            above = 2;
            break;
        case Kind::heading:
            above = 2 + 4;
            below = 8;
            break;
        case Kind::row:
            above = below = 1.5;
            break;
        case Kind::dashes:
        case Kind::doubles:
            placed.font = ruleFont(line.label, content);
            // The font has just been replaced, and `metrics` still describes the old one, so the
            // height is measured afresh.
            height = QFontMetricsF(placed.font).height();
            above = below = 2;
            break;
        case Kind::noItems:
            above = below = 4;
            break;
        case Kind::closing:
            placed.texts = wrapped(line.label, placed.font, content);
            // paintLines steps by the same line spacing, so the wrapped lines exactly fill this
            // height. One line's room is kept even if wrapping gives none.
            height = metrics.lineSpacing() * std::max<qsizetype>(1, placed.texts.size());
            above = 8;
            break;
        case Kind::barcode:
            height = 34;
            above = 10;
            break;
        case Kind::footer:
            above = 4;
            break;
        }
        y += above;
        placed.box = QRectF(left, y, content, height);
        // Narrows the barcode only; y still advances by the full height, so the lines below are
        // not affected.
        if (line.kind == Kind::barcode)
            placed.box = placed.box.adjusted(24, 0, -24, 0);
        y += height + below;
        result.placed.append(placed);
    }
    result.height = y + 22;
    return result;
}

void paintRow(QPainter &painter, const Placed &placed)
{
    const ReceiptLine &line = *placed.line;
    const QFontMetricsF metrics(placed.font);
    const QRectF box = placed.box;
    // The value keeps its width (it is short); the label gets what is left, 18 apart at least.
    const qreal gap = 18;
    // The value is fitted first because the label's room depends on its width: in a box of 260, a
    // value 60 wide leaves the label 182. A value that fills the box leaves the label nothing.
    const QString value = metrics.elidedText(line.value, Qt::ElideRight, box.width());
    const qreal valueWidth = metrics.horizontalAdvance(value);
    const QString label
        = metrics.elidedText(line.label, Qt::ElideRight, std::max<qreal>(0, box.width() - valueWidth - gap));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, value);
}

} // namespace

// Shows the two largest units at most: 3725 seconds give "1H 2M" with the odd 5 seconds dropped,
// 125 give "2M 5S" and 45 give "45S".
QString CrimesReceipt::clock(qint64 seconds)
{
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 r = seconds % 60;
    if (seconds >= 3600)
        return count(h) + QStringLiteral("H ") + count(m) + QStringLiteral("M");
    if (seconds % 3600 >= 60)
        return count(m) + QStringLiteral("M ") + count(r) + QStringLiteral("S");
    return count(r) + QStringLiteral("S");
}

// lines() does not call this: it prints the cashierLine member, and in capitals, so the mixed case
// here does not reach the paper that way.
QString CrimesReceipt::cashierLineFor(Personality active)
{
    switch (active) {
    case Personality::supportive:
    case Personality::paperclip:
        return QStringLiteral("Thank you. Be kind to yourself.");
    case Personality::passiveAggressive:
        return QStringLiteral("Thank you. We'll see you tomorrow. Obviously.");
    case Personality::gremlin:
        return QStringLiteral("THANK U. COME BACK. i'll be watching.");
    case Personality::deadpan:
        return QStringLiteral("TRANSACTION COMPLETE. RETURN TOMORROW.");
    case Personality::unhinged:
        return QStringLiteral("Thank you. Please get some sleep.");
    case Personality::grandpa:
        return QStringLiteral("Much obliged. Now get off the computer.");
    case Personality::drillSergeant:
        return QStringLiteral("DISMISSED. SAME TIME TOMORROW.");
    case Personality::duchess:
        return QStringLiteral("Do come again. Or don't.");
    }
    // Reached only by a value outside the listed personalities; the switch has no default, which
    // lets a compiler warn when a new one is not handled.
    return QStringLiteral("Thank you. Be kind to yourself.");
}

QString CrimesReceipt::dateText(const QDateTime &moment)
{
    // Working out the locale's layout asks the locale data; once per run is enough.
    static const QString format = [] {
        const QString localized = DatePatterns::localizedFormat(QStringLiteral("EEEdMMMyyyy"), QLocale());
        return localized.isEmpty() ? QStringLiteral("ddd d MMM yyyy") : localized;
    }();
    // Converted to local time before the date is taken, so a moment given in UTC near midnight
    // prints the user's own day. The pattern stays as the first call found it, while the day and
    // month names follow the current default locale.
    return QLocale().toString(moment.toLocalTime().date(), format).toUpper();
}

// Takes the larger of the recorded drift and the sum over the distractions, never both together: a
// drift of 600 with distractions of 400 and 300 gives 700. The printed total is therefore never
// below either figure.
qint64 CrimesReceipt::stolen() const
{
    qint64 total = 0;
    for (const DistractionStat &stat : day.distractions)
        total = saturatingAdd(total, stat.seconds);
    return std::max(day.driftSeconds, total);
}

qint64 CrimesReceipt::barcodeSeed() const
{
    // Computed unsigned, where overflow wraps instead of being undefined. The same figures always
    // give the same seed: focus 3600, drift 600 and caught 2 give 3600 + 18600 + 2 = 22202.
    const quint64 seed = quint64(day.focusSeconds) + 31u * quint64(day.driftSeconds) + quint64(day.caught);
    return qint64(seed);
}

// The order of the appends is the order on the paper. Conditional lines change the receipt's
// height, so a height measured earlier does not hold once the figures change.
QList<ReceiptLine> CrimesReceipt::lines() const
{
    using Kind = ReceiptLine::Kind;
    const auto row = [](const QString &label, const QString &value, bool bold = false) {
        return ReceiptLine { Kind::row, label, value, bold, 0 };
    };
    // A negative column count gives an empty rule, not a negative string length.
    const ReceiptLine dashes { Kind::dashes, QString(std::max(cols, 0), QLatin1Char('-')), {}, false, 0 };
    const ReceiptLine doubles { Kind::doubles, QString(std::max(cols, 0), QLatin1Char('=')), {}, false, 0 };

    QList<ReceiptLine> out;
    out << ReceiptLine { Kind::title, QStringLiteral("ZU! CONVENIENCE STORE"), {}, false, 0 };
    out << ReceiptLine { Kind::tagline, QStringLiteral("a small app for a bigger you"), {}, false, 0 };
    out << ReceiptLine { Kind::heading, QStringLiteral("RECEIPT OF TODAY'S CRIMES"), {}, false, 0 };
    out << row(dateText(date), Fmt::time(date));
    out << dashes;
    out << row(QStringLiteral("FOCUS"), clock(day.focusSeconds));
    out << row(QStringLiteral("SESSIONS STARTED"), count(day.sessionsStarted));
    out << row(QStringLiteral("BREAKS TAKEN"), count(day.breaks));
    // A streak of 0 or 1 prints no line at all.
    if (streak >= 2)
        out << row(QStringLiteral("CLEAN STREAK"), count(streak));
    out << dashes;
    const QList<RankedDistraction> ranking = day.topDistractions();
    if (ranking.isEmpty())
        out << ReceiptLine { Kind::noItems, QStringLiteral("NO ITEMS. SUSPICIOUS."), {}, false, 0 };
    // Only the first maxItems are listed, but stolen() adds up every distraction, so the listed
    // times can come to less than TIME STOLEN.
    for (qsizetype i = 0; i < ranking.size() && i < maxItems; ++i) {
        const RankedDistraction &item = ranking.at(i);
        out << row(item.label.toUpper() + QStringLiteral(" x") + count(item.stat.count), clock(item.stat.seconds));
    }
    out << dashes;
    out << row(QStringLiteral("ATTEMPTED ESCAPES"), count(day.escapes));
    out << row(QStringLiteral("CAUGHT"), count(day.caught));
    // Here zero means there was none and prints a dash. The recovery below has its own empty
    // state, so a recovery of 0 seconds still prints as "0S".
    out << row(QStringLiteral("LONGEST RABBIT HOLE"),
        day.longestRabbitHole > 0 ? clock(day.longestRabbitHole) : QStringLiteral("-"));
    out << row(
        QStringLiteral("FASTEST RECOVERY"), day.fastestRecovery ? clock(*day.fastestRecovery) : QStringLiteral("-"));
    out << row(QStringLiteral("\"JUST CHECKING\""), count(day.justChecking));
    out << doubles;
    out << row(QStringLiteral("TIME STOLEN"), clock(stolen()), true);
    out << row(QStringLiteral("PAID IN FOCUS"), clock(day.focusSeconds), true);
    out << dashes;
    out << row(QStringLiteral("CASHIER"), shortTitle(personality).toUpper());
    out << ReceiptLine { Kind::closing, cashierLine.toUpper(), {}, false, 0 };
    out << ReceiptLine { Kind::barcode, {}, {}, false, barcodeSeed() };
    out << ReceiptLine { Kind::footer, QStringLiteral("NO REFUNDS ON WASTED TIME"), {}, false, 0 };
    return out;
}

// Builds and lays out the whole receipt on each call. This is the paper alone, without the margin
// image() puts round it.
qreal CrimesReceipt::height() const
{
    const QList<ReceiptLine> all = lines();
    return layOut(all, width).height;
}

namespace {

// `origin` is the paper's top left corner; boxes are relative to it, so the painter is moved
// there, and the caller's painter state is put back at the end.
void paintLines(QPainter &painter, const QPointF &origin, const Layout &layout, qreal width)
{
    using Kind = ReceiptLine::Kind;
    painter.save();
    painter.translate(origin);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QPainterPath paper = ReceiptPaper::zigzag(QRectF(0, 0, width, layout.height));
    painter.fillPath(paper, paperColour);
    QPen outline(QColor(0, 0, 0, qRound(0.08 * 255)), 1);
    outline.setCapStyle(Qt::FlatCap);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(paper, outline);

    // Text is drawn with the pen, so this sets the ink for all the lines that follow; the outline
    // above brought its own pen.
    painter.setPen(QColor(0, 0, 0, qRound(0.86 * 255)));
    for (const Placed &placed : layout.placed) {
        const ReceiptLine &line = *placed.line;
        painter.setFont(placed.font);
        switch (line.kind) {
        case Kind::row:
            paintRow(painter, placed);
            break;
        case Kind::closing: {
            // Has to be the spacing layOut used for the closing line's height, or the text would
            // run into the barcode or leave a gap.
            const qreal step = QFontMetricsF(placed.font).lineSpacing();
            QRectF box(placed.box.left(), placed.box.top(), placed.box.width(), step);
            for (const QString &text : placed.texts) {
                painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
                box.translate(0, step);
            }
            break;
        }
        case Kind::barcode:
            ReceiptPaper::paintBarcode(painter, placed.box, line.seed);
            break;
        case Kind::dashes:
        case Kind::doubles: {
            // Still too wide at half size: cut at the paper's content edges.
            painter.save();
            // The inner save and restore confine this clip to the rule; left in place, it would
            // hide each line below.
            painter.setClipRect(placed.box);
            painter.drawText(placed.box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line.label);
            painter.restore();
            break;
        }
        default:
            painter.drawText(placed.box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line.label);
            break;
        }
    }
    painter.restore();
}

} // namespace

void CrimesReceipt::paint(QPainter &painter, const QPointF &origin) const
{
    // Held in a local because the layout points into it while painting.
    const QList<ReceiptLine> printed = lines();
    paintLines(painter, origin, layOut(printed, width), width);
}

QImage CrimesReceipt::image(qreal scale) const
{
    // The page asks for its picture each time it draws: one kept image spares the repaint
    // while nothing printed has changed (the clock line moves by the minute).
    struct Kept
    {
        QList<ReceiptLine> lines;
        qreal width = 0;
        qreal scale = 0;
        QImage image;
    };
    // One slot for all receipts: asking in turn for two widths or scales repaints each time. A
    // call that fails returns a null image and leaves the slot as it was.
    static Kept kept;
    QList<ReceiptLine> printed = lines();
    if (!kept.image.isNull() && kept.lines == printed && kept.width == width && kept.scale == scale)
        return kept.image;

    // Written as "not greater than zero" so that NaN is refused too, before it can reach the pixel
    // size.
    if (!(scale > 0) || !(width > 0) || !std::isfinite(width))
        return {};
    const Layout layout = layOut(printed, width);
    const qreal paperHeight = layout.height;
    const QSizeF logical(width + 2 * imageMargin, paperHeight + 2 * imageMargin);
    // Rounded up so the last partial pixel is not cut off: 300.5 wide at scale 1.5 is 450.75,
    // which becomes 451.
    const QSize pixels(qCeil(logical.width() * scale), qCeil(logical.height() * scale));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // Set before the painter opens, so the drawing below works in logical units and comes out at
    // full pixel resolution.
    image.setDevicePixelRatio(scale);
    // A new QImage starts with undefined pixels, and the margin round the paper is not painted
    // over.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied into the slot and returned.
        QPainter painter(&image);
        paintLines(painter, QPointF(imageMargin, imageMargin), layout, width);
    }
    // QImage shares its pixels until one side writes, so keeping a copy costs little and a caller
    // who draws on theirs does not alter this one.
    kept = Kept { printed, width, scale, image };
    return image;
}
