#pragma once

#include "platform/CalendarSource.h"

#include <QPair>

// A calendar that tests fill by hand. It hands out the events overlapping the range asked for,
// in the order they were added, and remembers every range it was asked about.
class FakeCalendarSource : public CalendarSource
{
    Q_OBJECT

public:
    using CalendarSource::CalendarSource;

    CalendarAuthorization authorizationStatus() override { return status; }
    QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to) override;
    std::optional<CalendarFiles> files() const override { return calendarFiles; }
    bool slow() const override { return slowToAnswer; }

    CalendarAuthorization status = CalendarAuthorization::fullAccess;
    QList<CalendarEvent> calendar;
    std::optional<CalendarFiles> calendarFiles;
    bool slowToAnswer = false;
    QList<QPair<QDateTime, QDateTime>> fetches;
};
