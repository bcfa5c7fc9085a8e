/*
 * Works out which special day a date is and supplies the name, costume and guest that go with it.
 * occasionOn() reduces a moment to its local date, then tries its rules one after another and
 * returns at the first match, so the order of the tests is the order of precedence. The occasion
 * it finds can then be handed to title(), costume() and visit(), which are plain switch tables.
 * Nothing is remembered between calls, so a caller that wants a surprise just once a day has to
 * keep track of that itself.
 */
#include "companion/Occasion.h"

#include "companion/Surprises.h"
#include "sensing/WorkSchedule.h"
#include "storage/LocalTime.h"

// The switch has no default, so a compiler that warns about unhandled enum values points here when
// a case is added. The empty text at the end is reached just for a value outside the enum.
QString title(Occasion occasion)
{
    switch (occasion) {
    case Occasion::newYear:
        return QStringLiteral("New Year's Day");
    case Occasion::valentines:
        return QStringLiteral("Valentine's Day");
    case Occasion::aprilFools:
        return QStringLiteral("April Fools' Day");
    case Occasion::easter:
        return QStringLiteral("Easter");
    case Occasion::pirateDay:
        return QStringLiteral("Talk Like a Pirate Day");
    case Occasion::programmersDay:
        return QStringLiteral("Programmer's Day");
    case Occasion::friday13:
        return QStringLiteral("Friday the 13th");
    case Occasion::halloween:
        return QStringLiteral("Halloween");
    case Occasion::christmas:
        return QStringLiteral("Christmas");
    case Occasion::newYearsEve:
        return QStringLiteral("New Year's Eve");
    case Occasion::anniversary:
        return QStringLiteral("Your ZU! anniversary");
    }
    return {};
}

// An empty result is a normal answer that callers must handle: programmersDay returns it on
// purpose and has its own case to show that it was not forgotten.
std::optional<Costume> costume(Occasion occasion)
{
    switch (occasion) {
    case Occasion::newYear:
    case Occasion::newYearsEve:
    case Occasion::anniversary:
        return Costume::partyHat;
    case Occasion::valentines:
        return Costume::heart;
    case Occasion::aprilFools:
        return Costume::paperclipBrows;
    case Occasion::easter:
        return Costume::eggshell;
    case Occasion::pirateDay:
        return Costume::eyepatch;
    case Occasion::programmersDay:
        return std::nullopt;
    case Occasion::friday13:
        return Costume::catEars;
    case Occasion::halloween:
        return Costume::pumpkin;
    case Occasion::christmas:
        return Costume::santaHat;
    }
    return std::nullopt;
}

// Builds the whole visit afresh on each call. pirateDay yields nothing although it is a real
// occasion, so an empty result does not mean that the day is ordinary.
std::optional<GuestVisit> visit(Occasion occasion, int years)
{
    switch (occasion) {
    case Occasion::newYear:
        return GuestVisit { Guest::calendarPage, QStringLiteral("NEW YEAR, SAME TABS."),
            QStringLiteral("Happy new year. I'll be watching all of it.") };
    case Occasion::valentines:
        return GuestVisit { Guest::envelope, QStringLiteral("BE MINE?"),
            QStringLiteral("It looks like you're writing a love letter. Would you like help?") };
    case Occasion::aprilFools:
        return GuestVisit { Guest::paperclip, QStringLiteral("IT LOOKS LIKE IT'S APRIL 1."),
            QStringLiteral("I'm running things today. Would you like help? You're getting it anyway.") };
    case Occasion::easter:
        return GuestVisit { Guest::egg, QStringLiteral("YOU FOUND ME."),
            QStringLiteral("Happy Easter. That's the whole egg.") };
    case Occasion::pirateDay:
        // The day springs an egg instead of a guest.
        return std::nullopt;
    case Occasion::programmersDay:
        return GuestVisit { Guest::rubberDuck, QStringLiteral("DAY 256."),
            QStringLiteral("Happy Programmer's Day. Explain your bug to me. Out loud.") };
    case Occasion::friday13:
        return GuestVisit { Guest::blackCat, QStringLiteral("FRIDAY THE 13TH."),
            QStringLiteral("Don't let me cross your path\u2026 to Reddit.") };
    case Occasion::halloween:
        return GuestVisit { Guest::tabGhost, QStringLiteral("BOO."),
            QStringLiteral("I'm the ghost of every tab you never closed.") };
    case Occasion::christmas:
        return GuestVisit { Guest::fairyLights, QStringLiteral("WORKING ON CHRISTMAS?"),
            QStringLiteral("Why? Go and eat something.") };
    case Occasion::newYearsEve:
        return GuestVisit { Guest::partyPopper, QStringLiteral("10\u2026 9\u2026 8\u2026"),
            QStringLiteral("\u2026back to work. Kidding. Go and celebrate.") };
    case Occasion::anniversary: {
        // Exactly 1 gets the words, other counts get digits: 1 gives "A year of nagging", 3 gives
        // "3 years of nagging". Zero would read "0 years"; Surprises::years() returns at least 1
        // and so fits here.
        const QString count = years == 1 ? QStringLiteral("A year") : QString::number(years) + QStringLiteral(" years");
        return GuestVisit { Guest::cake, QStringLiteral("HAPPY ZU! DAY."),
            count + QStringLiteral(" of nagging. Thanks for staying.") };
    }
    }
    return std::nullopt;
}

namespace {

// Century years are leap years only when 400 divides them: 2024 and 2000 are, 1900 is not. This
// decides whether day 256 falls on September 12 or 13.
bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

// Returns one occasion at most. A new rule has to be put at the place that matches its rank, since
// whatever stands above it hides it on a shared day.
std::optional<Occasion> occasionOn(const QDate &date, const std::optional<QDate> &installed)
{
    // An invalid date has no usable year, month or day, so it leaves before the Easter arithmetic.
    if (!date.isValid())
        return std::nullopt;
    const int year = date.year();
    const int month = date.month();
    const int day = date.day();

    // Fixed dates first, so an Easter Sunday on April 1 stays April Fools' Day.
    if (month == 1 && day == 1)
        return Occasion::newYear;
    if (month == 2 && day == 14)
        return Occasion::valentines;
    if (month == 4 && day == 1)
        return Occasion::aprilFools;
    if (month == 9 && day == 19)
        return Occasion::pirateDay;
    // Three days in a row give the same occasion, so a change of date alone does not mean a new
    // occasion.
    if (month == 12 && (day == 24 || day == 25 || day == 26))
        return Occasion::christmas;
    if (month == 12 && day == 31)
        return Occasion::newYearsEve;
    if (month == 10 && day == 31)
        return Occasion::halloween;

    // Easter moves, so it is worked out from the date's own year. In 2018 it fell on April 1, and
    // the test above had already returned aprilFools by then.
    const Surprises::MonthDay easter = Surprises::easter(year);
    if (month == easter.month && day == easter.day)
        return Occasion::easter;

    // The 256th day of the year; it wins over a Friday the 13th in a common year.
    if (month == 9 && day == (isLeapYear(year) ? 12 : 13))
        return Occasion::programmersDay;

    // The 6 belongs to WorkSchedule's numbering. QDate::dayOfWeek() counts Friday as 5, so
    // changing the call means changing the number too.
    if (day == 13 && WorkSchedule::weekday(date) == 6)
        return Occasion::friday13;

    // The year must be strictly later, which leaves out the install day and dates before it:
    // installed on 2023-05-10, the first match is 2024-05-10. Month and day must both be equal.
    // Being last, an anniversary on October 31 gives way to Halloween.
    if (installed && installed->isValid() && installed->year() < year && installed->month() == month
        && installed->day() == day)
        return Occasion::anniversary;

    return std::nullopt;
}

// The local zone decides the day: 23:30 UTC on October 30 is already Halloween one hour east of
// UTC.
std::optional<Occasion> occasionOn(const QDateTime &moment, const std::optional<QDate> &installed)
{
    if (!moment.isValid())
        return std::nullopt;
    return occasionOn(LocalTime::of(moment).date(), installed);
}
