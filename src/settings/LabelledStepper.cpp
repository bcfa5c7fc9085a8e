/*
 * Pairs a numbered label with two buttons that move the number by a fixed step. A click clamps the
 * new value, stores it through setValue(), which refreshes label and buttons, and then emits
 * stepped(). setValue() neither clamps nor emits, so only steps are announced. The minimum must
 * not exceed the maximum, as std::clamp requires.
 */
#include "settings/LabelledStepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

LabelledStepper::LabelledStepper(const QString &text, int minimum, int maximum, int step, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_minimum(minimum)
    , m_maximum(maximum)
    , m_step(step)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label, 1);
    m_down = new QToolButton(this);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setText(QStringLiteral("−"));
    m_up = new QToolButton(this);
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setText(QStringLiteral("+"));
    layout->addWidget(m_down);
    layout->addWidget(m_up);
    connect(m_down, &QToolButton::clicked, this, &LabelledStepper::stepDown);
    connect(m_up, &QToolButton::clicked, this, &LabelledStepper::stepUp);
    refresh();
}

void LabelledStepper::setValue(int value)
{
    m_value = value;
    refresh();
}

QString LabelledStepper::text() const
{
    return m_label->text();
}

void LabelledStepper::stepUp()
{
    // With a range of 5 to 60 and step 5, 58 goes to 60, and 60 stays there without a signal.
    const int next = std::clamp(m_value + m_step, m_minimum, m_maximum);
    if (next == m_value)
        return;
    setValue(next);
    emit stepped(next);
}

void LabelledStepper::stepDown()
{
    // A value above the range comes back to its edge: 100 with a maximum of 60 and step 5 gives
    // 95, held to 60.
    const int next = std::clamp(m_value - m_step, m_minimum, m_maximum);
    if (next == m_value)
        return;
    setValue(next);
    emit stepped(next);
}

void LabelledStepper::refresh()
{
    const QString shown = m_text.arg(m_value);
    m_label->setText(shown);
    // Screen readers hear what each button steps, and where it stands now.
    QString subject = shown;
    if (!subject.isEmpty())
        subject[0] = subject[0].toLower();
    m_down->setAccessibleName(QStringLiteral("Decrease ") + subject);
    m_up->setAccessibleName(QStringLiteral("Increase ") + subject);
    // Outside the range only the button leading back is enabled.
    m_down->setEnabled(m_value > m_minimum);
    m_up->setEnabled(m_value < m_maximum);
}
