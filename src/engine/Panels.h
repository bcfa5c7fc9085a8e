#pragma once

#include <QObject>

// What the model asks of the floating panels. The panel coordinator (src/panels) implements it
// with the real windows; the model only says what to show, never where or how. Before each call
// the model has set the state the panel draws (the shown card, the nudge text, the bubble's line).
class Panels : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Panels() override = default;

    // Closes the hint bubble and shows the intervention panel with the model's shown card,
    // without taking the keyboard.
    virtual void showIntervention() = 0;
    virtual void hideIntervention() = 0;
    // The break panel with the model's shown break card, without taking the keyboard.
    virtual void showBreakPrompt() = 0;
    virtual void hideBreakPrompt() = 0;
    // Closes the hint bubble and shows the nudge panel with the model's shown nudge, never
    // taking the keyboard.
    virtual void showNudge() = 0;
    virtual void hideNudge() = 0;
    // The "hmm." bubble, closing itself after a moment; a new flash restarts its time.
    virtual void flashHint() = 0;
    // The bubble of a buddy's poke; closes the hint bubble first.
    virtual void flashPoke() = 0;
    // The easter-egg bubble; closes the hint bubble first.
    virtual void flashEgg() = 0;
    // An answer is taking the user to another window (back to their work): the window it
    // brings up keeps the keyboard, which a card that had it does not hand back as it closes.
    virtual void movingUser() = 0;
    // Empties quick capture, sets whether submitting starts a session (the model's
    // captureStartsSession() at the moment of the call), and shows it as the key window.
    virtual void showCapture(bool startsSession) = 0;
};
