#pragma once

#include "sensing/ModeTypes.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class SettingsStore;

// The three-way "Way of working" switch under the Starting pane's header. It shows which preset
// the switches amount to right now; choosing one flips the preset's switches in the store. The
// preset itself is never stored: it is worked out from the switches every time.
class PresetPicker : public QWidget
{
    Q_OBJECT

public:
    explicit PresetPicker(SettingsStore &settings, QWidget *parent = nullptr);

    // The segment drawn selected: the matching preset, none for a custom mix.
    static std::optional<UsagePreset> shownSegment(std::optional<UsagePreset> preset);
    // The line under the segments for the matching preset, or the custom line for none.
    static QString caption(std::optional<UsagePreset> preset);

    QAbstractButton *segment(UsagePreset preset) const;
    QLabel *captionLabel() const { return m_caption; }

private:
    void follow();

    SettingsStore &m_settings;
    QButtonGroup *m_segments = nullptr;
    QLabel *m_caption = nullptr;
};
