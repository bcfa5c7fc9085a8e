#include "settings/SettingSwitch.h"

#include "settings/FormStyle.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

SettingSwitch::SettingSwitch(const QString &title, const QString &description, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(1);
    m_box = new QCheckBox(title, this);
    m_box->setAccessibleDescription(description);
    column->addWidget(m_box);
    m_description = FormStyle::caption(description, this);
    // Lines up under the title rather than under the box.
    const int indent = m_box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_box)
        + m_box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, m_box);
    m_description->setContentsMargins(indent, 0, 0, 0);
    column->addWidget(m_description);
    // On the box's state, not its click: a screen reader's toggle changes the state without
    // clicking. The store moving the box goes through follow(), which says nothing.
    connect(m_box, &QCheckBox::toggled, this, &SettingSwitch::switched);
}

SettingSwitch *SettingSwitch::bind(SettingsStore &store, Getter get, Setter set, Signal changed, const QString &title,
    const QString &description, QWidget *parent)
{
    auto *row = new SettingSwitch(title, description, parent);
    row->follow((store.*get)());
    connect(row, &SettingSwitch::switched, row, [&store, get, set](bool on) {
        if ((store.*get)() != on)
            (store.*set)(on);
    });
    connect(&store, changed, row, [row](bool on) { row->follow(on); });
    return row;
}

void SettingSwitch::setDescription(const QString &text)
{
    m_description->setText(text);
    m_box->setAccessibleDescription(text);
}

bool SettingSwitch::isChecked() const
{
    return m_box->isChecked();
}

void SettingSwitch::follow(bool on)
{
    const QSignalBlocker quiet(m_box);
    m_box->setChecked(on);
}
