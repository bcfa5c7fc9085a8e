#pragma once

#include <QWidget>

class AllowedWindowsEditor;
class QLabel;
class QToolButton;
class SettingSwitch;
class SettingsStore;

// The Coaching pane: the small habits around a session, each behind its own switch, the allowed
// times under theirs, and how long a quiet keyboard counts as stuck.
class CoachingPane : public QWidget
{
    Q_OBJECT

public:
    explicit CoachingPane(SettingsStore &settings, QWidget *parent = nullptr);

    // "After 6 minutes without typing".
    static QString stuckLabel(int minutes);
    // The value one step down or up, kept within 3 to 20; a stored value outside that range is
    // brought to the nearer end by the first step.
    static int steppedStuckMinutes(int minutes, int step);

    // "breadcrumbs", "jarAtBreak", "breakCoach", "allowedWindowsOn", "stuckCheck", "patterns",
    // "taskKinds".
    SettingSwitch *switchFor(const QString &key) const;
    // Shown only while allowed times are on.
    AllowedWindowsEditor *allowedTimes() const { return m_allowed; }
    QWidget *stepper() const { return m_stepper; }
    QLabel *stepperLabel() const { return m_stepperLabel; }
    QToolButton *stepDown() const { return m_down; }
    QToolButton *stepUp() const { return m_up; }

private:
    void followStuck();

    SettingsStore &m_settings;
    QList<std::pair<QString, SettingSwitch *>> m_switches;
    AllowedWindowsEditor *m_allowed = nullptr;
    QWidget *m_stepper = nullptr;
    QLabel *m_stepperLabel = nullptr;
    QToolButton *m_down = nullptr;
    QToolButton *m_up = nullptr;
};
