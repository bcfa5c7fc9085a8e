#include "settings/MinuteOfDayPicker.h"

#include <QSignalBlocker>

MinuteOfDayPicker::MinuteOfDayPicker(QWidget *parent)
    : QTimeEdit(parent)
{
    setDisplayFormat(QLocale().timeFormat(QLocale::ShortFormat));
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
    return QTime(0, 0).addSecs(qint64(((minutes % day) + day) % day) * 60);
}

int MinuteOfDayPicker::minutesOf(const QTime &time)
{
    return time.isValid() ? time.hour() * 60 + time.minute() : 0;
}

QString MinuteOfDayPicker::formatted(int minutes, const QLocale &locale)
{
    return locale.toString(timeOf(minutes), locale.timeFormat(QLocale::ShortFormat));
}
