#pragma once

#include "settings/CTA.h"
#include "settings/OnboardingStep.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppModel;
class LinkButton;

// The first-run flow's frame: its five steps, one at a time, on the paper ground in the light
// look, with a row of progress dots and "Back". The view keeps its own step; each step's call to
// action moves one step on, and the last step's calls `finish` (once per press, the step stays),
// which is the only way the flow records that it was done. A step is built afresh every time
// it comes on screen, so it starts from the settings as they are then.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 560;
    static constexpr int fixedHeight = 660;
    static constexpr int steps() { return 5; }
    enum Step { intro, permission, personality, mode, shortcut };

    // `step` is where the flow opens; out of range is taken as the nearest step.
    OnboardingView(AppModel &model, std::function<void()> finish, int step = 0, QWidget *parent = nullptr);

    int step() const { return m_step; }
    OnboardingStep *currentStep() const { return m_current; }
    // The current step's call to action, which Return presses. It has the keyboard when a step
    // comes, and its description is the step's reading.
    CTA *callToAction() const;
    // What a screen reader says of the step with its button: "Step 2 of 5." and the step's words.
    QString reading() const;
    LinkButton *backLink() const { return m_back; }
    QWidget *progressDots() const { return m_dots; }

    // Moves one step on, never past the last.
    void next();
    // Moves one step back, never before the first.
    void back();

signals:
    void stepChanged(int step);

private:
    void showStep();
    void describe();
    OnboardingStep *makeStep(int step);

    AppModel &m_model;
    std::function<void()> m_finish;
    int m_step = 0;
    QWidget *m_area = nullptr;
    QPointer<OnboardingStep> m_current;
    LinkButton *m_back = nullptr;
    QWidget *m_dots = nullptr;
};
