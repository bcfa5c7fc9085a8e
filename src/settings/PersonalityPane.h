#pragma once

#include "companion/Personality.h"

#include <QWidget>

class AppModel;
class Eyes;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QVBoxLayout;
class SettingSwitch;

// The personality pane: who the companion is and how hard it nags, its sounds, profanity and
// the last-resort overlay, which voice mode is in force, and buttons that show the real cards.
// It keeps nothing of its own: every control writes its setting at once and follows the store.
class PersonalityPane : public QWidget
{
    Q_OBJECT

public:
    explicit PersonalityPane(AppModel &model, QWidget *parent = nullptr);

    // The slider's steps between 0 and 1.
    static constexpr int sliderSteps = 1000;

    // The radio buttons offered now, in order; the one for a personality, if offered.
    QList<QRadioButton *> radios() const;
    QRadioButton *radio(Personality personality) const;
    Eyes *previewEyes() const { return m_eyes; }
    QLabel *previewLine() const { return m_line; }
    QSlider *nagSlider() const { return m_slider; }
    QLabel *nagLabel() const { return m_nagLabel; }
    SettingSwitch *soundsSwitch() const { return m_sounds; }
    SettingSwitch *profanitySwitch() const { return m_profanity; }
    SettingSwitch *firmSwitch() const { return m_firm; }
    QLabel *spokenLines() const { return m_spoken; }
    // "Caught", "Explain yourself", "Firm mode" or "Break reminder".
    QPushButton *tryButton(const QString &title) const;

private:
    void buildRadios();
    void follow();

    AppModel &m_model;
    QWidget *m_radioBox = nullptr;
    QVBoxLayout *m_radioRows = nullptr;
    QButtonGroup *m_radios = nullptr;
    Eyes *m_eyes = nullptr;
    QLabel *m_line = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_nagLabel = nullptr;
    SettingSwitch *m_sounds = nullptr;
    SettingSwitch *m_profanity = nullptr;
    SettingSwitch *m_firm = nullptr;
    QLabel *m_spoken = nullptr;
    QList<QPushButton *> m_tryButtons;
};
