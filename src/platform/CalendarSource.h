#pragma once

#include "sensing/CalendarBlock.h"

#include <QDateTime>
#include <QList>
#include <QObject>

// Whether the calendar may be read, in the order of the raw values the settings views know:
// only fullAccess allows reading.
enum class CalendarAuthorization { notDetermined, restricted, denied, fullAccess, writeOnly };

// The user's calendar, read only. Events come as plain CalendarEvent values (a data record with
// no behaviour of its own), which is all the calendar rules need.
class CalendarSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CalendarSource() override = default;

    // Read at every call, so a permission given or taken back shows at once.
    virtual CalendarAuthorization authorizationStatus() = 0;

    // Every event, each occurrence of a repeating event on its own, that overlaps [from, to),
    // all-day, free and cancelled ones included. Empty without full access.
    virtual QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to) = 0;

signals:
    // A source that reads in the background answers with what it knows so far; this says that
    // it knows more (or something changed), so an earlier answer is worth asking again.
    void eventsChanged();
};
