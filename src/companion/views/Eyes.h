#pragma once

#include "companion/Mood.h"

#include <QWidget>

// The companion's face: a pair of eyes in a mood, filling the widget. A change of mood springs
// from the old pose to the new one and a blink closes and opens the eyes over 0.08 s; with
// reduce motion on, both change at once. Screen readers see one element named after the mood.
class Eyes : public QWidget
{
    Q_OBJECT

public:
    explicit Eyes(QWidget *parent = nullptr);
    ~Eyes() override;

    Mood mood() const;
    void setMood(Mood mood);
    bool blink() const;
    void setBlink(bool blink);
    bool reduceMotion() const;
    void setReduceMotion(bool reduce);

    // The pose and blink amount drawn now (mid-animation while one runs).
    EyePose currentPose() const;
    double currentBlink() const;
    bool isAnimating() const;

    // Tests step the animations themselves: with the frame timer off nothing moves until
    // advance() is called with the time that passed.
    void setFrameTimerEnabled(bool enabled);
    void advance(int milliseconds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Animator;
    Animator *m_animator = nullptr;
    Mood m_mood = Mood::idle;
    bool m_blink = false;
    bool m_reduceMotion = false;
};
