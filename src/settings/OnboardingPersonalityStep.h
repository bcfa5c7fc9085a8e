#pragma once

#include "companion/Mood.h"
#include "companion/Personality.h"
#include "settings/OnboardingStep.h"

#include "companion/views/ChoiceButton.h"

#include <functional>

class Eyes;
class QLabel;
class QSlider;
class SettingsStore;

// One personality to pick: its title on a capsule, lime with an ink outline while chosen.
class PersonalityChip : public ChoiceButton
{
    Q_OBJECT

public:
    PersonalityChip(Personality personality, const QString &title, QWidget *parent = nullptr);

    Personality personality() const { return m_personality; }
    void setChosen(bool chosen);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    Personality m_personality;
};

// "How annoying should I be?": the personality chips, a preview of the chosen one (its eyes and
// what it says when you drift) and the nag intensity. Both choices are stored as they are made.
class OnboardingPersonalityStep : public OnboardingStep
{
    Q_OBJECT

public:
    // The chip title, the preview's expression and its sample line.
    struct Look
    {
        QString title;
        Mood mood;
        QString line;
    };
    static Look look(Personality personality);
    // The slider's steps between 0 and 1.
    static constexpr int sliderSteps = 1000;
    // What the nag slider's ends mean, for screen readers, which say its bare number.
    static QString nagEnds();

    OnboardingPersonalityStep(SettingsStore &settings, std::function<void()> next, QWidget *parent = nullptr);

    CTA *callToAction() const override { return m_cta; }
    QList<PersonalityChip *> chips() const { return m_chips; }
    // How many chips each row holds.
    QList<int> rowSizes() const { return m_rowSizes; }
    Eyes *previewEyes() const { return m_eyes; }
    QLabel *previewLine() const { return m_line; }
    QLabel *intensityWord() const { return m_word; }
    QSlider *slider() const { return m_slider; }

private:
    void follow();

    SettingsStore &m_settings;
    QList<PersonalityChip *> m_chips;
    QList<int> m_rowSizes;
    Eyes *m_eyes = nullptr;
    QLabel *m_line = nullptr;
    QLabel *m_word = nullptr;
    QSlider *m_slider = nullptr;
    CTA *m_cta = nullptr;
};
