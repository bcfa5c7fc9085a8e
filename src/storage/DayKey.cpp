#include "storage/DayKey.h"

#include "storage/LocalTime.h"

namespace DayKey {

QString of(const QDateTime &moment)
{
    return of(LocalTime::of(moment).date());
}

QString of(const QDate &date)
{
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

std::optional<QDate> parse(QStringView key)
{
    if (key.size() != 10 || key[4] != QLatin1Char('-') || key[7] != QLatin1Char('-'))
        return std::nullopt;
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
