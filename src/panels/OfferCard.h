#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"
#include "sensing/TaskGuesser.h"

#include <QDateTime>

#include <optional>

class AppModel;
class InkButton;
class LinkRow;
class WhileShown;

// The offer to watch a task the user seems to be doing without a session. With the auto-start
// setting on it counts down to starting by itself; the model does the starting.
class OfferCard : public NudgeFrame
{
    Q_OBJECT

public:
    OfferCard(AppModel &model, const TaskGuess &guess, QWidget *parent = nullptr);

    static QString headlineFor(Personality personality);
    // Whole seconds left of `lifetime` since `shownAt`, cut toward zero and never below 0.
    static int secondsLeft(int lifetime, const QDateTime &shownAt, const QDateTime &now);
    static QString countdownText(int seconds);

    // The countdown line; hidden while auto-start is off.
    QLabel *countdown() const { return m_countdown; }
    InkButton *watchButton() const { return m_watch; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    TaskGuess m_guess;
    QWidget *m_countdownRow = nullptr;
    QLabel *m_countdown = nullptr;
    InkButton *m_watch = nullptr;
    LinkRow *m_links = nullptr;
    WhileShown *m_whileShown = nullptr;
};
