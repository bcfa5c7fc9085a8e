#pragma once

#include "sensing/CalendarBlock.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

// Whether the calendar may be read, in the order of the raw values the settings views know:
// only fullAccess allows reading.
enum class CalendarAuthorization { notDetermined, restricted, denied, fullAccess, writeOnly };

// What the last look at a calendar kept in files found: how many calendar files are there and
// how many of them were read.
struct CalendarFiles
{
    int found = 0;
    int read = 0;

    bool operator==(const CalendarFiles &) const = default;
};

// The user's calendar, read only. Events come as plain CalendarEvent values (a data record with
// no behaviour of its own), which is all the calendar rules need.
class CalendarSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CalendarSource() override = default;

    // Answers at once, without waiting on anything: a source that looks in the background
    // answers with its last look, and check() starts a new one.
    virtual CalendarAuthorization authorizationStatus() = 0;

    // Looks at the calendar again, in the background where the source reads there; what it finds
    // comes with eventsChanged(). Nothing to do for a source that answers at once.
    virtual void check() { }

    // What the last look found in files; nothing before the first look is in, or for a calendar
    // that is not kept in files.
    virtual std::optional<CalendarFiles> files() const { return std::nullopt; }

    // Whether the look under way has taken longer than the source allows and is still out: the
    // calendar is slow to answer, not refused, and what the look before found stands meanwhile.
    virtual bool slow() const { return false; }

    // Every event, each occurrence of a repeating event on its own, that overlaps [from, to),
    // all-day, free and cancelled ones included. Empty without full access.
    virtual QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to) = 0;

signals:
    // A source that reads in the background answers with what it knows so far; this says that
    // it knows more (or something changed: its status or its files too), so an earlier answer
    // is worth asking again.
    void eventsChanged();
};
