#include "settings/WeekdayPicker.h"

#include "companion/views/Fonts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>

namespace {

// A day chip without button chrome: a rounded rectangle tinted with the accent when selected,
// a faint border in both states, and the whole rectangle taking clicks.
class WeekdayChip : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(frame, WeekdayPicker::chipRadius, WeekdayPicker::chipRadius);
        if (isChecked())
            painter.fillPath(shape, WeekdayPicker::selectedFill(palette()));
        painter.setPen(QPen(WeekdayPicker::borderColour(palette()), 1));
        painter.drawPath(shape);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.drawPath(shape);
        }
    }
};

} // namespace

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
        auto *chip = new WeekdayChip(this);
        chip->setCheckable(true);
        chip->setFixedSize(chipWidth, chipHeight);
        chip->setText(shortName(day));
        chip->setAccessibleName(fullName(day));
        chip->setToolTip(fullName(day));
        // On the chip's state, not its click: a screen reader's toggle changes the state without
        // clicking; the picker's own redraws are quiet.
        connect(chip, &QToolButton::toggled, this, [this, day] {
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
        chip->setFont(Fonts::ui(12, on ? QFont::Bold : QFont::Normal));
    }
}

QColor WeekdayPicker::selectedFill(const QPalette &palette)
{
    QColor accent = palette.color(QPalette::Highlight);
    accent.setAlphaF(0.25);
    return accent;
}

QColor WeekdayPicker::borderColour(const QPalette &palette)
{
    // The secondary text colour (half the text's strength) at 0.35.
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.5 * 0.35);
    return secondary;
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
