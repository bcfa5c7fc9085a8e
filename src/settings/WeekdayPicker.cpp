#include "settings/WeekdayPicker.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

const QList<int> &WeekdayPicker::mondayFirst()
{
    static const QList<int> order { 2, 3, 4, 5, 6, 7, 1 };
    return order;
}

WeekdayPicker::WeekdayPicker(const QList<int> &order, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (int day : order) {
        if (day < 1 || day > 7)
            continue;
        auto *chip = new QToolButton(this);
        chip->setCheckable(true);
        chip->setAutoRaise(false);
        chip->setFixedSize(30, 26);
        chip->setText(shortName(day));
        chip->setAccessibleName(fullName(day));
        chip->setToolTip(fullName(day));
        connect(chip, &QToolButton::clicked, this, [this, day] {
            // The list as last shown decides, not the chip's own toggled state.
            const QList<int> next = toggled(m_days, day);
            setDays(next);
            emit daysEdited(next);
        });
        m_order << day;
        m_chips << chip;
        layout->addWidget(chip);
    }
    layout->addStretch(1);
    redraw();
}

void WeekdayPicker::setDays(const QList<int> &days)
{
    m_days = days;
    redraw();
}

QToolButton *WeekdayPicker::chip(int day) const
{
    const qsizetype at = m_order.indexOf(day);
    return at < 0 ? nullptr : m_chips.at(at);
}

void WeekdayPicker::redraw()
{
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        QToolButton *chip = m_chips.at(i);
        const bool on = m_days.contains(m_order.at(i));
        const QSignalBlocker blocker(chip);
        chip->setChecked(on);
        QFont font = chip->font();
        font.setBold(on);
        chip->setFont(font);
    }
}

QList<int> WeekdayPicker::toggled(const QList<int> &days, int day)
{
    QList<int> next = days;
    if (next.contains(day)) {
        next.removeAll(day);
    } else {
        next << day;
        std::sort(next.begin(), next.end());
    }
    return next;
}

int WeekdayPicker::toQtDay(int day)
{
    return day == 1 ? 7 : day - 1;
}

int WeekdayPicker::fromQtDay(int qtDay)
{
    return qtDay == 7 ? 1 : qtDay + 1;
}

QString WeekdayPicker::shortName(int day, const QLocale &locale)
{
    const QString narrow = locale.dayName(toQtDay(day), QLocale::NarrowFormat);
    // The C locale's narrow names are digits, which read as dates: take the initial instead.
    if (narrow.isEmpty() || narrow.at(0).isDigit())
        return locale.dayName(toQtDay(day), QLocale::ShortFormat).left(1);
    return narrow;
}

QString WeekdayPicker::fullName(int day, const QLocale &locale)
{
    return locale.dayName(toQtDay(day), QLocale::LongFormat);
}
