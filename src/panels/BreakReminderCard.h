#pragma once

#include "companion/Mood.h"
#include "panels/CardFrame.h"

class AppModel;
class InkButton;
class LinkRow;
class QLabel;
class ShrinkingHeadline;

// The card that asks for a break during a focus session: how long the user has worked, the
// personality's plea, "TAKE A BREAK" and "10 more minutes". Its level and minutes come with the
// reminder and never change; the words follow the personality and profanity live.
class BreakReminderCard : public CardFrame
{
    Q_OBJECT

public:
    // How a reminder looks at its level: it turns sterner from level 2, and at 3 (or above) the
    // main button turns to alarm.
    struct Style
    {
        Mood mood = Mood::tired;
        bool strongBody = false; // semibold ink rather than regular soft ink
        bool alarmButton = false; // alarm fill with ink text rather than ink with white

        bool operator==(const Style &) const = default;
    };
    static Style style(int level);
    // The level as the card uses it: the engine never goes beyond 3, and anything above counts as 3.
    static int clampedLevel(int level);

    BreakReminderCard(AppModel &model, int level, int minutes, QWidget *parent = nullptr);

    int level() const { return m_level; }
    int minutes() const { return m_minutes; }

    ShrinkingHeadline *headline() const { return m_headline; }
    QLabel *body() const { return m_body; }
    InkButton *takeBreak() const { return m_takeBreak; }
    LinkRow *links() const { return m_links; }

    // Sets every text from the model.
    void refresh();

    // Always the card's width, and the height its rows take at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void snooze();

    AppModel &m_model;
    int m_level;
    int m_minutes;
    ShrinkingHeadline *m_headline = nullptr;
    QLabel *m_body = nullptr;
    InkButton *m_takeBreak = nullptr;
    LinkRow *m_links = nullptr;
};
