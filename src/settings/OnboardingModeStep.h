#pragma once

#include "sensing/ModeTypes.h"
#include "settings/OnboardingStep.h"

#include "companion/views/ChoiceButton.h"

#include <functional>

class QLabel;
class QTimeEdit;
class SettingsStore;

// One usage preset to pick: a ring (with a dot while chosen), the name, the headline and what it
// means; lime with an ink outline while chosen.
class PresetCard : public ChoiceButton
{
    Q_OBJECT

public:
    PresetCard(UsagePreset preset, QWidget *parent = nullptr);

    UsagePreset preset() const { return m_preset; }
    void setChosen(bool chosen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UsagePreset m_preset;
    QLabel *m_name = nullptr;
};

// A weekday's letter on a disc, lime while it is a work day.
class DayChip : public ChoiceButton
{
    Q_OBJECT

public:
    // `day` is a calendar weekday number, 1 = Sunday.
    DayChip(int day, QWidget *parent = nullptr);

    int day() const { return m_day; }
    void setOn(bool on);

    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_day;
};

// "How do you want to use me?": the three usage presets as cards and, for the two that watch the
// workday, the work days and hours. Picking a card stores nothing; the button applies the
// preset. Days and hours are stored as they are edited.
class OnboardingModeStep : public OnboardingStep
{
    Q_OBJECT

public:
    // The chips' days, Monday first, whatever the locale's first day.
    static const QList<int> &dayOrder();
    struct CardText
    {
        QString name;
        QString tag;
        QString headline;
        QString description;
    };
    static CardText cardText(UsagePreset preset);

    OnboardingModeStep(SettingsStore &settings, std::function<void()> next, QWidget *parent = nullptr);

    CTA *callToAction() const override { return m_cta; }
    QString reading() const override;
    UsagePreset choice() const { return m_choice; }
    void choose(UsagePreset preset);
    QList<PresetCard *> cards() const { return m_cards; }
    QList<DayChip *> dayChips() const { return m_days; }
    QWidget *workHours() const { return m_hours; }
    QTimeEdit *startField() const { return m_start; }
    QTimeEdit *endField() const { return m_end; }

private:
    void follow();
    void toggle(int day);

    SettingsStore &m_settings;
    UsagePreset m_choice = UsagePreset::simple;
    QList<PresetCard *> m_cards;
    QList<DayChip *> m_days;
    QWidget *m_hours = nullptr;
    QTimeEdit *m_start = nullptr;
    QTimeEdit *m_end = nullptr;
    CTA *m_cta = nullptr;
};
