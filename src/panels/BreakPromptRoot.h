#pragma once

#include "sensing/BreakEngine.h"

#include <QPointer>
#include <QWidget>

class AppModel;

// The break panel's content: the card of the model's shown break prompt (the reminder, the
// session-done or the break-over card). It follows the shown prompt, not the open one, so a
// closed card stays drawn while the panel fades out. No frame of its own: each card brings it.
class BreakPromptRoot : public QWidget
{
    Q_OBJECT

public:
    explicit BreakPromptRoot(AppModel &model, QWidget *parent = nullptr);

    // The card drawn now; never null.
    QWidget *card() const { return m_card; }
    // The prompt it was made for.
    BreakPrompt prompt() const { return m_prompt; }

private:
    // Puts up the card for the prompt unless that card is already up; `fresh` (a new
    // presentation) makes a new card even then, so nothing typed for an earlier one stays.
    void present(const BreakPrompt &prompt, bool fresh);

    AppModel &m_model;
    BreakPrompt m_prompt;
    QPointer<QWidget> m_card;
};
