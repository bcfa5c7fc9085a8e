/*
 * Shows the presets as a row of exclusive buttons with an explaining line below. A click goes to
 * the store through apply, and every setting change comes back through follow, which asks the
 * store for the matching preset and redraws both the segments and the line. The widget holds no
 * preset itself, so the two directions meet only in the store.
 */
#include "settings/PresetPicker.h"

#include "settings/FormStyle.h"
#include "settings/SegmentButton.h"
#include "storage/SettingsStore.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

PresetPicker::PresetPicker(SettingsStore &settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // Segments joined edge to edge, like a segmented control; only the segments show.
    auto *strip = new QWidget(this);
    strip->setAccessibleName(tr("Way of working"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    for (UsagePreset preset : allCases<UsagePreset>()) {
        auto *button = new SegmentButton(usagePresetLabel(preset), strip);
        button->setObjectName(QStringLiteral("preset-") + toString(preset));
        button->setCheckable(true);
        button->setMinimumWidth(96);
        // The enum value is the button's id: the click handler casts it back to a preset, and
        // segment() looks the button up by it.
        m_segments->addButton(button, int(preset));
        row->addWidget(button);
    }
    row->addStretch(1);
    column->addWidget(strip);

    m_caption = FormStyle::caption(QString(), this);
    m_caption->setFont(font());
    column->addWidget(m_caption);

    // idClicked comes from a user's click and not from setChecked, so follow can light a segment
    // without applying a preset again.
    connect(m_segments, &QButtonGroup::idClicked, this, [this](int id) {
        m_settings.apply(UsagePreset(id));
        // Applying a preset that changes nothing announces nothing: show it anyway.
        follow();
    });
    // Any switch of any pane may change the preset.
    connect(&m_settings, &SettingsStore::settingChanged, this, &PresetPicker::follow);
    follow();
}

std::optional<UsagePreset> PresetPicker::shownSegment(std::optional<UsagePreset> preset)
{
    return preset;
}

QString PresetPicker::caption(std::optional<UsagePreset> preset)
{
    if (!preset)
        return tr("Custom: you've picked your own mix below. Choosing a preset flips the switches to match it.");
    // There is no default, so a compiler can warn when a new preset lacks its text; the empty
    // string below is for a value outside the enum.
    switch (*preset) {
    case UsagePreset::simple:
        return QStringLiteral("Type a task, pick a time, go. Nothing runs unless you start it.");
    case UsagePreset::workday:
        return QStringLiteral("Set your hours once. I ask what you're on, guess the task from your screen, and "
                              "check in when you wander.");
    case UsagePreset::coach:
        return QStringLiteral("Workday, plus a daily plan, first steps, breadcrumbs, better breaks and weekly "
                              "patterns.");
    }
    return QString();
}

QAbstractButton *PresetPicker::segment(UsagePreset preset) const
{
    return m_segments->button(int(preset));
}

void PresetPicker::follow()
{
    const std::optional<UsagePreset> preset = m_settings.preset();
    {
        const QSignalBlocker quiet(m_segments);
        // For a custom mix the store gives no preset, so the lit segment, if there is one, is let
        // go and the custom line appears.
        if (const std::optional<UsagePreset> shown = shownSegment(preset)) {
            segment(*shown)->setChecked(true);
        } else if (QAbstractButton *lit = m_segments->checkedButton()) {
            // An exclusive group keeps one button checked: let go of it for a moment.
            m_segments->setExclusive(false);
            lit->setChecked(false);
            // Back to exclusive at once, or a later click could leave two segments lit.
            m_segments->setExclusive(true);
        }
    }
    const QString text = caption(preset);
    if (m_caption->text() != text)
        m_caption->setText(text);
}
