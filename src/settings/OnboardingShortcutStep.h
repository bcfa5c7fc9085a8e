#pragma once

#include "settings/OnboardingStep.h"

#include <functional>

class Eyes;
class KeyCap;
class QLabel;
class QTimer;
class SettingsStore;

// The last step: the capture shortcut as key caps, and a little play on repeat in which a thought
// is typed into a mock capture field and the companion answers "GOT IT. NOT NOW.". While captures
// start sessions, a round in which a task starts a session ("ON IT. GO.") comes first and the two
// take turns. The shortcut is only shown here; the shortcuts pane changes it. The demo runs only
// while the step is shown and starts over, with an empty field, each time it comes back.
class OnboardingShortcutStep : public OnboardingStep
{
    Q_OBJECT

public:
    static constexpr const char *phrase = "check new Raspberry Pi board";
    // The task of the round that starts a session.
    static constexpr const char *startPhrase = "write report 45";
    // The demo's pace: the empty field, each character, the pause with the whole phrase, the answer.
    static constexpr int emptyMs = 700;
    static constexpr int characterMs = 55;
    static constexpr int pauseMs = 450;
    static constexpr int answerMs = 2200;

    OnboardingShortcutStep(SettingsStore &settings, std::function<void()> next, QWidget *parent = nullptr);

    CTA *callToAction() const override { return m_cta; }
    // The page's words, the capture keys as one combo among them, and how to open ZU! from the
    // keyboard.
    QString reading() const override;
    // The caps' texts, in order.
    QStringList caps() const;
    QLabel *startsHint() const { return m_starts; }
    QString typed() const { return m_typed; }
    bool confirmed() const { return m_confirmed; }
    // Whether the round shown starts a session rather than filling the jar.
    bool startingRound() const;
    QLabel *answerText() const { return m_answer; }
    bool demoRunning() const;
    QLabel *fieldText() const { return m_field; }
    // Holds the demo at one moment, for pictures: it stays there, shown or not.
    void hold(const QString &typed, bool confirmed, bool starting = false);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void restart(bool fromFirstRound);
    QString currentPhrase() const;
    void step();
    void showDemo();

    SettingsStore &m_settings;
    QLabel *m_starts = nullptr;
    QWidget *m_capsRow = nullptr;
    QList<KeyCap *> m_caps;
    QWidget *m_box = nullptr;
    QWidget *m_fieldRow = nullptr;
    QWidget *m_answerRow = nullptr;
    QLabel *m_field = nullptr;
    Eyes *m_fieldEyes = nullptr;
    QLabel *m_answer = nullptr;
    QTimer *m_timer = nullptr;
    QString m_typed;
    bool m_confirmed = false;
    bool m_starting = false;
    bool m_held = false;
    CTA *m_cta = nullptr;
};
