#pragma once

#include <QWidget>

#include <functional>

class AppModel;
class InkButton;
class LinkButton;
class MicroLabel;

// The first-run flow's frame: its steps, one at a time, on the paper ground in the light look,
// with a row of progress dots and "Back". The view keeps its own step, starting at the first;
// each step's button moves one step on, and the last step's calls `finish`, which is the only
// way the flow records anything. The steps' own content comes later: each shows its number.
class OnboardingView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 560;
    static constexpr int fixedHeight = 660;

    OnboardingView(AppModel &model, std::function<void()> finish, int steps, QWidget *parent = nullptr);

    int step() const { return m_step; }
    int steps() const { return m_steps; }
    // The current step's call to action: on to the next step, or `finish` on the last.
    InkButton *callToAction() const { return m_next; }
    LinkButton *backLink() const { return m_back; }

    // Moves one step on, never past the last.
    void next();
    // Moves one step back, never before the first.
    void back();

signals:
    void stepChanged(int step);

private:
    void showStep();

    AppModel &m_model;
    std::function<void()> m_finish;
    int m_steps = 1;
    int m_step = 0;
    MicroLabel *m_caption = nullptr;
    InkButton *m_next = nullptr;
    LinkButton *m_back = nullptr;
    QWidget *m_dots = nullptr;
};
