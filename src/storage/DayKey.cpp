/*
 * Turns moments and dates into day keys and back. Moments go through local time first, so the same
 * instant can fall under different days in different time zones.
 */
#include "storage/DayKey.h"

#include "storage/LocalTime.h"

namespace DayKey {

QString of(const QDateTime &moment)
{
    return of(LocalTime::of(moment).date());
}

QString of(const QDate &date)
{
    const int year = date.year();
    if (year < 0 || year > 9999)
        return QString::asprintf("%04d-%02d-%02d", year, date.month(), date.day());
    // A session books its seconds under this key every second: no format string to parse.
    const int month = date.month();
    const int day = date.day();
    // For 2026 the divisions give 2, 0, 2 and 6; this works only for years of at most four digits,
    // hence the branch above.
    const char16_t text[10] = { char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
        char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10), u'-', char16_t(u'0' + month / 10),
        char16_t(u'0' + month % 10), u'-', char16_t(u'0' + day / 10), char16_t(u'0' + day % 10) };
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

std::optional<QDate> parse(QStringView key)
{
    if (key.size() != 10 || key[4] != QLatin1Char('-') || key[7] != QLatin1Char('-'))
        return std::nullopt;
    // Checked one by one because toInt() would also accept a sign, as in "2026-+3-06".
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (key[i] < QLatin1Char('0') || key[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    const QDate date(key.mid(0, 4).toInt(), key.mid(5, 2).toInt(), key.mid(8, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace DayKey
