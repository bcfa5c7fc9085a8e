#include "settings/DelaySlider.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

DelaySlider::DelaySlider(SettingsStore &store, StoreBinding::Getter<double> get, StoreBinding::Setter<double> set,
    StoreBinding::Changed<double> changed, const QString &title, Range range, QWidget *parent)
    : QWidget(parent)
    , m_range(range)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title, this);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(range.minimum, range.maximum);
    m_slider->setSingleStep(range.step);
    m_slider->setPageStep(std::max(range.step, 5));
    label->setBuddy(m_slider);
    // A screen reader says the slider's bare number: the unit the value line shows goes with it.
    m_slider->setAccessibleDescription(QStringLiteral("In seconds."));
    layout->addWidget(m_slider, 1);
    m_value = new QLabel(this);
    m_value->setTextFormat(Qt::PlainText);
    // Digits of one width, so the number does not jiggle while the slider moves.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(m_value->font().pointSizeF());
    m_value->setFont(digits);
    m_value->setMinimumWidth(40);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_value);

    connect(m_slider, &QSlider::valueChanged, this, [this, &store, get, set](int seconds) {
        // Dragging passes every position in between; only the grid is kept.
        const int onGrid = position(seconds, m_range);
        if (onGrid != seconds) {
            const QSignalBlocker quiet(m_slider);
            m_slider->setValue(onGrid);
        }
        if ((store.*get)() != double(onGrid))
            (store.*set)(onGrid);
        else
            display((store.*get)());
    });
    connect(&store, changed, this, &DelaySlider::display);
    display((store.*get)());
}

int DelaySlider::position(double seconds, Range range)
{
    if (!std::isfinite(seconds) || seconds <= range.minimum)
        return range.minimum;
    const int steps = int(std::lround((std::min(seconds, double(range.maximum)) - range.minimum) / range.step));
    // The top of a range that is not a whole number of steps long is not on the grid.
    return std::min(range.minimum + steps * range.step, range.maximum - (range.maximum - range.minimum) % range.step);
}

QString DelaySlider::text(double seconds)
{
    // Whole seconds, the fraction dropped.
    return QString::number(std::isfinite(seconds) ? qint64(seconds) : 0) + QStringLiteral(" s");
}

void DelaySlider::display(double seconds)
{
    {
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(position(seconds, m_range));
    }
    m_value->setText(text(seconds));
}
