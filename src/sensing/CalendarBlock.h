#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One event as the calendar hands it over, with just what the block rules read.
struct CalendarEvent
{
    // Whether the event makes the user unavailable. Only free time is not a meeting.
    enum class Availability { notSupported, busy, free, tentative, unavailable };
    enum class Status { none, confirmed, tentative, canceled };

    // Identifies the event in its calendar; all occurrences of a repeating event share it.
    QString identifier;
    // Absent when the event has no title at all (an empty title is a title).
    std::optional<QString> title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    Availability availability = Availability::busy;
    Status status = Status::none;

    bool operator==(const CalendarEvent &) const = default;
};

// An event that holds the user at some moment: a meeting to keep quiet for, or, when its
// title has one of the user's focus keywords, a block to focus in. Never stored.
struct CalendarBlock
{
    // The event's identifier, "@" and its start in seconds since 1970, so every occurrence of
    // a repeating event has its own id.
    QString id;
    QString title;
    QDateTime start;
    QDateTime end;
    bool isFocus = false;

    bool operator==(const CalendarBlock &) const = default;

    // Runs at the moment: started at or before it and not yet ended.
    bool isGoingOn(const QDateTime &at) const { return start <= at && at < end; }

    static QString makeId(const QString &identifier, const QDateTime &start);
    // All-day events, free time and cancelled events never hold the user.
    static bool counts(const CalendarEvent &event);
    // The keywords as the title is matched against them: lower case, empty ones dropped.
    static QStringList focusKeywords(const QStringList &keywords);
    // The block of one event, with keywords as focusKeywords() gives them.
    static CalendarBlock fromEvent(const CalendarEvent &event, const QStringList &preparedKeywords);
    // The blocks of the events that count, in the order of the events.
    static QList<CalendarBlock> fromEvents(const QList<CalendarEvent> &events, const QStringList &keywords);
    // The blocks going on at the moment, in the same order.
    static QList<CalendarBlock> goingOn(const QList<CalendarBlock> &blocks, const QDateTime &at);
};
