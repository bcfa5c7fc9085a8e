/*
 * Declares the card that asks for a next step; it keeps the model by reference, so the model has
 * to outlive it.
 */
#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"

class AppModel;
class InkButton;
class LinkRow;
class PaperField;
class SoftButton;

// Asked when the typing stopped during a session: the smallest next step, or a break.
class StuckCard : public NudgeFrame
{
    Q_OBJECT

public:
    StuckCard(AppModel &model, int minutes, QWidget *parent = nullptr);

    static QString headlineFor(Personality personality);

    PaperField *field() const { return m_field; }
    SoftButton *thinkingButton() const { return m_thinking; }
    InkButton *setStepButton() const { return m_setStep; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    // Fixed at construction: each refresh words the body with this same number, however long the
    // card stays up.
    int m_minutes = 0;
    PaperField *m_field = nullptr;
    SoftButton *m_thinking = nullptr;
    InkButton *m_setStep = nullptr;
    LinkRow *m_links = nullptr;
};
