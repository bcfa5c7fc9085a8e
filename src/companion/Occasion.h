#pragma once

#include "companion/Costume.h"
#include "companion/Guest.h"
#include "storage/EnumNames.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// The special days the companion keeps. The case name is the identity the surprise previews
// list them by.
enum class Occasion {
    newYear,
    valentines,
    aprilFools,
    easter,
    pirateDay,
    programmersDay,
    friday13,
    halloween,
    christmas,
    newYearsEve,
    anniversary
};
template <> struct EnumNames<Occasion>
{
    static constexpr std::array names { "newYear", "valentines", "aprilFools", "easter", "pirateDay", "programmersDay",
        "friday13", "halloween", "christmas", "newYearsEve", "anniversary" };
};

// The day's name as the settings show it, e.g. "Talk Like a Pirate Day".
QString title(Occasion occasion);

// What the eyes wear that day; Programmer's Day has no costume.
std::optional<Costume> costume(Occasion occasion);

// The guest who drops by that day, with its headline and line. `years` only matters for the
// anniversary. Talk Like a Pirate Day has no guest.
std::optional<GuestVisit> visit(Occasion occasion, int years = 1);

// The occasion that falls on a date of the Gregorian calendar, if any. When two rules meet on
// one day the first in this order wins: the fixed dates, Easter, Programmer's Day, Friday the
// 13th, the anniversary of the install day (never the install day itself).
std::optional<Occasion> occasionOn(const QDate &date, const std::optional<QDate> &installed = std::nullopt);
// The same for the local date of a moment.
std::optional<Occasion> occasionOn(const QDateTime &moment, const std::optional<QDate> &installed = std::nullopt);
