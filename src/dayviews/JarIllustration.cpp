/*
 * Paints a jar from three rounded parts and lays tilted notes over it, or a short text when there
 * are none. For each note painted, noteText() looks for the largest font at which fits() accepts
 * the whole text, and falls back on twoLines() to cut it at the smallest. Nothing measured is kept
 * between paints, so setNotes() only has to store the list and ask for a redraw. Measuring and
 * painting share the note size and padding constants, and must go on doing so for the text to land
 * where it was measured.
 */
#include "dayviews/JarIllustration.h"

#include "companion/views/ContinuousCorners.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "engine/Fmt.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

// Less the padding on both sides, a note leaves 62 by 24 for its text.
constexpr qreal noteWidth = 70;
constexpr qreal noteHeight = 32;
constexpr qreal notePadding = 4;
constexpr qreal stroke = 2.4;

// A rounded shape centred on the drawing's centre moved by `dy`, filled and, when asked, edged
// inside with ink.
void drawPart(QPainter &painter, const QPointF &centre, qreal w, qreal h, qreal radius, qreal dy, bool edged)
{
    const QRectF box(centre.x() - w / 2, centre.y() + dy - h / 2, w, h);
    if (!edged) {
        painter.fillPath(continuousRoundedRect(box, radius), Palette::ink());
        return;
    }
    painter.fillPath(continuousRoundedRect(box, radius), Palette::card());
    // The stroke straddles its path: insetting by half of 2.4 keeps the ink inside the box, and
    // taking the same 1.2 off the radius keeps the corners parallel.
    const qreal in = stroke / 2;
    painter.strokePath(
        continuousRoundedRect(box.adjusted(in, in, -in, -in), radius - in), QPen(Palette::ink(), stroke));
}

// Whether the text fits the note's inside in two lines at this font.
bool fits(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    // The height is as good as unlimited, so the text wraps at 62 wide and reports the height it
    // really needs.
    const QRectF inside(0, 0, noteWidth - 2 * notePadding, 1e6);
    const QRectF needed = metrics.boundingRect(inside, Qt::TextWordWrap | Qt::AlignHCenter, text);
    const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
    // Wrapping here is at words only, so one long word shows up as a width above 62 and fails. The
    // 0.5 absorbs rounding. Counting line breaks rejects "a\nb\nc" whatever its measured height.
    return needed.width() <= inside.width() + 0.5 && needed.height() <= 2 * metrics.lineSpacing() + 0.5 && lines <= 2;
}

// The first two lines the text wraps into (line breaks of its own count), the second ending in
// an ellipsis when anything was left over.
QString twoLines(const QString &text, const QFont &font)
{
    const qreal inside = noteWidth - 2 * notePadding;
    QStringList lines;
    bool more = false;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size() && !more; ++p) {
        const QString &paragraph = paragraphs.at(p);
        QTextLayout layout(paragraph, font);
        QTextOption option;
        // Unlike fits(), this may break inside a word, so even a single overlong word yields lines
        // that keep to the width.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(inside);
            // A third line is laid out only to learn that text is left over; it is not added.
            if (lines.size() == 2) {
                more = true;
                break;
            }
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // Two lines can be full exactly at the end of a paragraph: "a\nb\nc" stops after "b" and
        // still has to show that "c" was dropped.
        if (lines.size() == 2 && p + 1 < paragraphs.size())
            more = true;
    }
    if (more && !lines.isEmpty()) {
        const QFontMetricsF metrics(font);
        const QString ellipsis = QStringLiteral("\u2026");
        QString last = lines.last();
        // Characters go one at a time until the ellipsis fits as well; the text may run out,
        // leaving the ellipsis alone.
        while (!last.isEmpty() && metrics.horizontalAdvance(last + ellipsis) > inside)
            last.chop(1);
        lines.last() = last.trimmed() + ellipsis;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Filled in order, left and right in turn from the top down. The first note's centre is at (100 -
// 38, 89 - 22) = (62, 67) in the widget.
const JarIllustration::Slot JarIllustration::noteSlots[slotCount] = {
    { -38, -22, -6 },
    { 40, -18, 5 },
    { -40, 16, 4 },
    { 36, 20, -5 },
    { -34, 52, -3 },
    { 40, 54, 6 },
};

JarIllustration::JarIllustration(const QStringList &notes, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(width, height);
    setNotes(notes);
}

void JarIllustration::setNotes(const QStringList &notes)
{
    m_notes = notes;
    setAccessibleName(
        QStringLiteral("Distraction jar with ") + Fmt::count(notes.size(), u"item", u"items"));
    update();
}

JarIllustration::NoteText JarIllustration::noteText(const QString &note)
{
    // Tries 11, 10.8 and so on down to 8.8. The 0.01 of slack keeps that last size in the loop
    // despite the error that repeated subtraction of 0.2 builds up.
    constexpr qreal full = 11;
    // Shrinks in small steps to 80 % before anything is cut.
    for (qreal size = full; size >= 0.8 * full - 0.01; size -= 0.2) {
        const QFont font = Fonts::hand(size);
        if (fits(note, font))
            return { note, font };
    }
    const QFont font = Fonts::hand(0.8 * full);
    return { twoLines(note, font), font };
}

void JarIllustration::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre(width / 2.0, height / 2.0);

    // Body, lid, then the line under the lid. The body spans y 34 to 176 and the lid 17 to 37, so
    // the lid must come second to cover the body's top edge.
    drawPart(painter, centre, 184, 142, 34, 16, true);
    drawPart(painter, centre, 128, 20, 5, -62, true);
    drawPart(painter, centre, 118, 2.4, 1, -48, false);

    if (m_notes.isEmpty()) {
        painter.setFont(Fonts::hand(15));
        painter.setPen(Palette::inkSoft());
        // Centred 16 below the middle, like the jar's body, rather than on the widget.
        const QRectF box(centre.x() - 90, centre.y() + 16 - 30, 180, 60);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("empty.\nsuspiciously."));
        return;
    }

    QColor edge = Palette::ink();
    edge.setAlphaF(0.12);
    const qsizetype shown = std::min<qsizetype>(m_notes.size(), slotCount);
    for (qsizetype i = 0; i < shown; ++i) {
        const Slot &slot = noteSlots[i];
        // Saved and restored for each note, or the next slot would be measured from this note's
        // place and tilt. Moving before turning makes the note rotate about its own centre.
        painter.save();
        painter.translate(centre + QPointF(slot.x, slot.y));
        painter.rotate(slot.rotation);
        const QRectF note(-noteWidth / 2, -noteHeight / 2, noteWidth, noteHeight);
        painter.fillRect(note, Palette::lime());
        painter.setPen(QPen(edge, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(note.adjusted(0.5, 0.5, -0.5, -0.5));
        const NoteText text = noteText(m_notes.at(i));
        painter.setFont(text.font);
        painter.setPen(Palette::ink());
        // Drawn as given: a note is never read as markup.
        painter.drawText(note.adjusted(notePadding, notePadding, -notePadding, -notePadding),
            Qt::AlignCenter | Qt::TextWordWrap, text.text);
        painter.restore();
    }
}
