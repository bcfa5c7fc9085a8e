#pragma once

#include <QWidget>

class AppListEditor;
class AppModel;
class DelaySlider;
class DomainListEditor;
class LabelledStepper;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// How a session runs and how drift is judged: the default length (a preset or a custom one),
// the suspicious and intervene delays, the break rhythm, where the first hint bubble shows,
// what "Back to work" does to the distraction, and the four application and site lists.
// Every control writes its setting at once and follows the store when it changes elsewhere.
class FocusPane : public QWidget
{
    Q_OBJECT

public:
    explicit FocusPane(AppModel &model, QWidget *parent = nullptr);

    QComboBox *durationPicker() const { return m_duration; }
    LabelledStepper *customLength() const { return m_custom; }
    QSlider *suspiciousSlider() const;
    QLabel *suspiciousValue() const;
    QSlider *interventionSlider() const;
    QLabel *interventionValue() const;
    LabelledStepper *breakAfter() const { return m_breakAfter; }
    LabelledStepper *breakLength() const { return m_breakLength; }
    QComboBox *hintPicker() const { return m_hint; }
    QPushButton *previewButton() const { return m_preview; }
    QComboBox *cleanupPicker() const { return m_cleanup; }
    AppListEditor *relevantApps() const { return m_relevantApps; }
    AppListEditor *distractingApps() const { return m_distractingApps; }
    DomainListEditor *relevantDomains() const { return m_relevantDomains; }
    DomainListEditor *distractingDomains() const { return m_distractingDomains; }
    QPushButton *restoreButton() const { return m_restore; }

private:
    void showDuration();

    AppModel &m_model;
    QComboBox *m_duration = nullptr;
    LabelledStepper *m_custom = nullptr;
    DelaySlider *m_suspicious = nullptr;
    DelaySlider *m_intervention = nullptr;
    LabelledStepper *m_breakAfter = nullptr;
    LabelledStepper *m_breakLength = nullptr;
    QComboBox *m_hint = nullptr;
    QPushButton *m_preview = nullptr;
    QComboBox *m_cleanup = nullptr;
    AppListEditor *m_relevantApps = nullptr;
    AppListEditor *m_distractingApps = nullptr;
    DomainListEditor *m_relevantDomains = nullptr;
    DomainListEditor *m_distractingDomains = nullptr;
    QPushButton *m_restore = nullptr;
};
