/*
 * Turns calendar events into the blocks that hold the user. fromEvents() prepares the keywords
 * once, drops events that do not count and converts the rest; goingOn() then picks the blocks for
 * one moment, so CalendarWatcher can put several moments to one cached fetch.
 */
#include "sensing/CalendarBlock.h"

#include <charconv>

QString CalendarBlock::makeId(const QString &identifier, const QDateTime &start)
{
    // Shortest text that reads back as the same number, always with a decimal point.
    const double seconds = double(start.toMSecsSinceEpoch()) / 1000.0;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    QString number = error == std::errc() ? QString::fromLatin1(text, end - text) : QString::number(seconds, 'f', 3);
    // A whole second prints without a point: 1700000000000 ms gives "1700000000" and gets ".0",
    // while 1700000000500 ms is already "1700000000.5".
    if (!number.contains(QLatin1Char('.')))
        number += QStringLiteral(".0");
    return identifier + QLatin1Char('@') + number;
}

bool CalendarBlock::counts(const CalendarEvent &event)
{
    // Tentative events and those with unsupported availability still count.
    return !event.isAllDay && event.availability != CalendarEvent::Availability::free
        && event.status != CalendarEvent::Status::canceled;
}

QStringList CalendarBlock::focusKeywords(const QStringList &keywords)
{
    QStringList prepared;
    for (const QString &keyword : keywords) {
        // Every title contains the empty string, so an empty keyword would mark every block as
        // focus.
        if (!keyword.isEmpty())
            prepared.append(keyword.toLower());
    }
    return prepared;
}

CalendarBlock CalendarBlock::fromEvent(const CalendarEvent &event, const QStringList &preparedKeywords)
{
    CalendarBlock block;
    block.id = makeId(event.identifier, event.start);
    block.title = event.title.value_or(QStringLiteral("Busy"));
    block.start = event.start;
    block.end = event.end;
    const QString lowered = block.title.toLower();
    for (const QString &keyword : preparedKeywords) {
        // A plain substring test: "focus" also matches "Refocus session".
        if (lowered.contains(keyword)) {
            block.isFocus = true;
            break;
        }
    }
    return block;
}

QList<CalendarBlock> CalendarBlock::fromEvents(const QList<CalendarEvent> &events, const QStringList &keywords)
{
    const QStringList prepared = focusKeywords(keywords);
    QList<CalendarBlock> blocks;
    for (const CalendarEvent &event : events) {
        if (counts(event))
            blocks.append(fromEvent(event, prepared));
    }
    return blocks;
}

QList<CalendarBlock> CalendarBlock::goingOn(const QList<CalendarBlock> &blocks, const QDateTime &at)
{
    QList<CalendarBlock> current;
    for (const CalendarBlock &block : blocks) {
        // The end is exclusive: at 11:00 a 10:00–11:00 block is over and an 11:00–12:00 one is on.
        if (block.isGoingOn(at))
            current.append(block);
    }
    return current;
}
