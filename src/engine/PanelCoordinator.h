#pragma once

#include <QObject>

// What the model asks of the floating panels. The panels subsystem implements it with the real
// windows; the model only says what to show, never where or how.
class PanelCoordinator : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~PanelCoordinator() override = default;

    // Closes the hint bubble and shows the intervention panel with the model's shown card.
    virtual void showIntervention() = 0;
    virtual void dismissIntervention() = 0;
    // The break panel with the model's shown break card.
    virtual void presentBreak() = 0;
    virtual void dismissBreak() = 0;
    // The nudge panel with the model's shown nudge, never taking the keyboard.
    virtual void presentNudge() = 0;
    virtual void dismissNudge() = 0;
    // The "hmm." bubble, closing itself after a moment.
    virtual void flashHint() = 0;
    // The easter-egg bubble; a new flash restarts its time.
    virtual void flashEgg() = 0;
    // Empties quick capture, sets whether submitting starts a session, and shows it as the key
    // window.
    virtual void openCapture(bool startsSession) = 0;
};
