#pragma once

#include <QColor>
#include <QList>
#include <QLocale>
#include <QWidget>

class QToolButton;

// A row of weekday chips over a list of weekday numbers, 1 = Sunday … 7 = Saturday (the
// numbering the settings store and the work schedule keep). Qt numbers Monday 1 … Sunday 7;
// toQtDay and fromQtDay are the one place that converts.
class WeekdayPicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr int chipWidth = 26;
    static constexpr int chipHeight = 24;
    static constexpr qreal chipRadius = 6;

    // Monday to Sunday, whatever the locale's first day of the week.
    static const QList<int> &mondayFirst();

    // Chips for the days of `order`, left to right; entries outside 1 … 7 get no chip.
    explicit WeekdayPicker(const QList<int> &order = mondayFirst(), QWidget *parent = nullptr);

    QList<int> days() const { return m_days; }
    // Shows the selection without announcing it.
    void setDays(const QList<int> &days);

    // The chip of day d, if it has one.
    QToolButton *chip(int day) const;

    // Clicking day d: when selected, every copy of it goes and the rest keep their order;
    // otherwise it is added and the whole list sorted.
    static QList<int> toggled(const QList<int> &days, int day);

    // A selected chip's fill (the accent, a quarter strong) and every chip's border.
    static QColor selectedFill(const QPalette &palette);
    static QColor borderColour(const QPalette &palette);

    static int toQtDay(int day);
    static int fromQtDay(int qtDay);
    // The locale's narrowest and full names of day d.
    static QString shortName(int day, const QLocale &locale = QLocale());
    static QString fullName(int day, const QLocale &locale = QLocale());

signals:
    // The user clicked a chip; the new list.
    void daysEdited(const QList<int> &days);

private:
    void redraw();

    QList<int> m_order;
    QList<int> m_days;
    QList<QToolButton *> m_chips;
};
