#pragma once

#include "companion/Personality.h"
#include "panels/CardFrame.h"

class AppModel;
class InkButton;
class LinkRow;
class QLabel;
class ShrinkingHeadline;

// The card when a break's time is up: the call back in the personality's words, the break
// coach's verdict while there is one, then the next session, five more minutes, or stop.
class BreakOverCard : public CardFrame
{
    Q_OBJECT

public:
    static QString headline(Personality personality);

    explicit BreakOverCard(AppModel &model, QWidget *parent = nullptr);

    ShrinkingHeadline *headlineLabel() const { return m_headline; }
    QLabel *body() const { return m_body; }
    // Hidden while the coach has nothing to say.
    QLabel *verdict() const { return m_verdict; }
    InkButton *doTheThing() const { return m_doTheThing; }
    LinkRow *links() const { return m_links; }

    void refresh();

    // Always the card's width, and the height its rows take at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    AppModel &m_model;
    ShrinkingHeadline *m_headline = nullptr;
    QLabel *m_body = nullptr;
    QLabel *m_verdict = nullptr;
    InkButton *m_doTheThing = nullptr;
    LinkRow *m_links = nullptr;
};
