#pragma once

#include "settings/StoreBinding.h"

#include <QWidget>

class QLabel;
class QSlider;

// A row of the Focus pane that sets a drift delay: its title, a slider over whole seconds that
// lands only on its grid (the range's low end plus whole steps), and the stored delay in whole
// seconds beside it ("12 s"). Bound to one setting: moving the slider writes it at once, and
// the store's change moves the slider with its signals blocked. A stored value outside the
// range or between steps is shown in the label as it is and never written back.
class DelaySlider : public QWidget
{
    Q_OBJECT

public:
    struct Range
    {
        int minimum;
        int maximum;
        int step;
    };
    // Seconds of lingering on a distraction before the companion grows suspicious, and before
    // it steps in.
    static constexpr Range suspicious { 5, 60, 1 };
    static constexpr Range intervention { 15, 180, 5 };

    DelaySlider(SettingsStore &store, StoreBinding::Getter<double> get, StoreBinding::Setter<double> set,
        StoreBinding::Changed<double> changed, const QString &title, Range range, QWidget *parent = nullptr);

    QSlider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_value; }

    // The slider position that shows a stored delay: the nearest grid point, within the range.
    static int position(double seconds, Range range);
    // The delay beside the slider, the fraction dropped: "12 s".
    static QString text(double seconds);

private:
    void display(double seconds);

    Range m_range;
    QSlider *m_slider = nullptr;
    QLabel *m_value = nullptr;
};
