/*
 * Keeps a time field and a count of minutes after midnight in step. A change of the field's time
 * goes out again as minutes, except while setMinutes holds the signals back.
 */
#include "settings/MinuteOfDayPicker.h"

#include <QRegularExpression>
#include <QSignalBlocker>

MinuteOfDayPicker::MinuteOfDayPicker(QWidget *parent)
    : QTimeEdit(parent)
{
    setDisplayFormat(hoursAndMinutes(QLocale()));
    connect(this, &QTimeEdit::timeChanged, this, [this](QTime time) { emit minutesEdited(minutesOf(time)); });
}

void MinuteOfDayPicker::setMinutes(int minutes)
{
    const QSignalBlocker blocker(this);
    setTime(timeOf(minutes));
}

QTime MinuteOfDayPicker::timeOf(int minutes)
{
    const int day = 24 * 60;
    // The first remainder can be negative, so a day is added before the second: -30 becomes 1410,
    // which is 23:30, and 1500 becomes 60, which is 01:00.
    return QTime(0, 0).addSecs(qint64(((minutes % day) + day) % day) * 60);
}

int MinuteOfDayPicker::minutesOf(const QTime &time)
{
    return time.isValid() ? time.hour() * 60 + time.minute() : 0;
}

QString MinuteOfDayPicker::hoursAndMinutes(const QLocale &locale)
{
    // Some locales' short format (C's among them) carries seconds, which the picker never sets.
    QString format = locale.timeFormat(QLocale::ShortFormat);
    static const QRegularExpression seconds(QStringLiteral("[:.]?s+"));
    format.remove(seconds);
    return format;
}

QString MinuteOfDayPicker::formatted(int minutes, const QLocale &locale)
{
    return locale.toString(timeOf(minutes), hoursAndMinutes(locale));
}
