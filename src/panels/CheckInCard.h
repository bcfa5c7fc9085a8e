/*
 * Declares a nudge that keeps its own copy of the question's subject, so it can be worded again
 * when the settings change.
 */
#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"

class AppModel;
class InkButton;
class LinkRow;

// The periodic check-in during a session: still on the task?
class CheckInCard : public NudgeFrame
{
    Q_OBJECT

public:
    CheckInCard(AppModel &model, const QString &task, int minutes, QWidget *parent = nullptr);

    static QString headlineFor(Personality personality);

    InkButton *yesButton() const { return m_yes; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    QString m_task;
    // Set once in the constructor; refresh() words the same number again and does not count on.
    int m_minutes = 0;
    InkButton *m_yes = nullptr;
    LinkRow *m_links = nullptr;
};
