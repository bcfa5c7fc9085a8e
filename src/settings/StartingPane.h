#pragma once

#include "storage/KeyCombo.h"

#include <QList>
#include <QWidget>

#include <optional>

class PresetPicker;
class QLabel;
class QPushButton;
class SettingSwitch;
class SettingsStore;

// The Starting pane: the way-of-working presets, the five ways a session can start, and the
// switch that lets scripts and links drive Zy, with ready-made links to copy.
class StartingPane : public QWidget
{
    Q_OBJECT

public:
    explicit StartingPane(SettingsStore &settings, QWidget *parent = nullptr);

    struct Link
    {
        QString url;
        QString label;
    };
    // The ready-made links, in the order the pane lists them.
    static const QList<Link> &links();
    // The last switch's description, naming the capture shortcut, or "quick capture" without one.
    static QString captureDescription(const std::optional<KeyCombo> &shortcut);

    PresetPicker *presetPicker() const { return m_preset; }
    // "justGo", "guessTask", "askFirstStep", "dailyPlan", "captureStarts", "allowAutomation".
    SettingSwitch *switchFor(const QString &key) const;
    // Shown only while links and actions are allowed.
    QWidget *linkBlock() const { return m_linkBlock; }
    QPushButton *copyButton(int row) const { return m_copyButtons.value(row); }
    QString copied() const { return m_copied; }

private:
    void copy(int row);

    SettingsStore &m_settings;
    PresetPicker *m_preset = nullptr;
    QList<std::pair<QString, SettingSwitch *>> m_switches;
    QWidget *m_linkBlock = nullptr;
    QList<QPushButton *> m_copyButtons;
    // The link copied last while the pane lives; a new pane starts with none.
    QString m_copied;
};
