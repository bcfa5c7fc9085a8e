#include "engine/Fmt.h"

#include "platform/DatePatterns.h"
#include "storage/LocalTime.h"

#include <QHash>
#include <QLocale>
#include <QMutex>

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any real duration, yet safe to turn into an integer.
constexpr double largestSeconds = 1e12;

// Writes a value under 100 as two digits.
char16_t *putTwoDigits(char16_t *at, qint64 value)
{
    *at++ = char16_t(u'0' + value / 10);
    *at++ = char16_t(u'0' + value % 10);
    return at;
}

} // namespace

namespace Fmt {

QString clock(double seconds, bool roundUp)
{
    // A non-finite value can only come from broken arithmetic; it reads as no time at all.
    if (!std::isfinite(seconds))
        seconds = 0;
    const double rounded = roundUp ? std::ceil(seconds) : std::floor(seconds);
    const auto whole = static_cast<qint64>(std::clamp(rounded, 0.0, largestSeconds));
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole % 3600 / 60;
    const qint64 rest = whole % 60;
    // The status item asks for this every second: the digits go straight into one string.
    char16_t text[32];
    char16_t *end = text;
    if (whole >= 3600) {
        char16_t reversed[20];
        int count = 0;
        for (qint64 left = hours; left > 0; left /= 10)
            reversed[count++] = char16_t(u'0' + left % 10);
        while (count > 0)
            *end++ = reversed[--count];
        *end++ = u':';
    }
    end = putTwoDigits(end, minutes);
    *end++ = u':';
    end = putTwoDigits(end, rest);
    return QString(reinterpret_cast<const QChar *>(text), end - text);
}

QString hm(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    if (seconds < 3600)
        return QString::number(seconds / 60) + QLatin1Char('m');
    return QString::number(seconds / 3600) + QStringLiteral("h ") + QString::number(seconds % 3600 / 60)
        + QLatin1Char('m');
}

QString count(qint64 count, QStringView singular, QStringView plural)
{
    QString text = QString::number(count) + QLatin1Char(' ');
    text.append(count == 1 ? singular : plural);
    return text;
}

QString minutes(qint64 count)
{
    return Fmt::count(count, u"minute", u"minutes");
}

QString shortText(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" sec");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("m ") + QString::number(seconds % 60) + QLatin1Char('s');
    return QString::number(seconds / 3600) + QStringLiteral("h ") + QString::number(seconds % 3600 / 60)
        + QLatin1Char('m');
}

QString dayFormat(const QLocale &locale)
{
    // The English order, for the C locale (which has no language of its own) and whenever the
    // locale data gives no usable layout.
    static const QString fixed = QStringLiteral("ddd, MMM d");
    if (locale.language() == QLocale::C)
        return fixed;
    // Asking the locale data takes a while and the clock asks every second: once per locale.
    static QMutex mutex;
    static QHash<QLocale, QString> formats;
    const QMutexLocker lock(&mutex);
    auto found = formats.constFind(locale);
    if (found == formats.constEnd()) {
        QString format = DatePatterns::localizedFormat(QStringLiteral("EEEMMMd"), locale);
        found = formats.insert(locale, format.isEmpty() ? fixed : format);
    }
    return *found;
}

QString minuteOfDay(int minute)
{
    const int hour = ((minute / 60) % 24 + 24) % 24;
    const int rest = (minute % 60 + 60) % 60;
    return QString::number(hour) + QLatin1Char(':') + QString::number(rest).rightJustified(2, QLatin1Char('0'));
}

QString time(const QDateTime &moment)
{
    const QLocale locale;
    // The C locale's short format carries seconds ("15:30:00"); a clock time on a card never does.
    if (locale.language() == QLocale::C)
        return locale.toString(LocalTime::of(moment).time(), QStringLiteral("H:mm"));
    return locale.toString(LocalTime::of(moment).time(), QLocale::ShortFormat);
}

QString day(const QDate &date)
{
    const QLocale locale;
    return locale.toString(date, dayFormat(locale));
}

QString day(const QDateTime &moment)
{
    return day(LocalTime::of(moment).date());
}

} // namespace Fmt
