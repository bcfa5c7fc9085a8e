#pragma once

#include <QLocale>
#include <QTime>
#include <QTimeEdit>

// An hour-and-minute picker over a whole number of minutes after local midnight. It neither
// clamps nor compares: whether a start lies before an end is the caller's concern.
class MinuteOfDayPicker : public QTimeEdit
{
    Q_OBJECT
    // What a screen reader reads and sets, in minutes after midnight: Qt's face for a spin box
    // asks for these properties by name, which a time field lacks.
    Q_PROPERTY(int value READ minutes WRITE setValue NOTIFY minutesEdited)
    Q_PROPERTY(int minimum READ minimum CONSTANT)
    Q_PROPERTY(int maximum READ maximum CONSTANT)
    Q_PROPERTY(int stepSize READ stepSize CONSTANT)

public:
    explicit MinuteOfDayPicker(QWidget *parent = nullptr);

    int minutes() const { return minutesOf(time()); }
    // Shows the value without announcing it.
    void setMinutes(int minutes);
    // Picks the value as the user does: it is announced. Switched off, the picker refuses it,
    // as it refuses a click or a key (a screen reader sets the value through here).
    void setValue(int minutes)
    {
        if (isEnabled())
            setTime(timeOf(minutes));
    }
    static constexpr int minimum() { return 0; }
    static constexpr int maximum() { return 24 * 60 - 1; }
    static constexpr int stepSize() { return 1; }

    // Midnight plus that many minutes, on the clock face (1440 is midnight again).
    static QTime timeOf(int minutes);
    static int minutesOf(const QTime &time);
    // The time as the locale writes a short time of day ("17:30", "5:30 PM").
    static QString formatted(int minutes, const QLocale &locale = QLocale());
    // The locale's short time format without seconds.
    static QString hoursAndMinutes(const QLocale &locale = QLocale());

signals:
    // The user picked a time; its minutes after midnight, 0 … 1439.
    void minutesEdited(int minutes);
};
