#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"
#include "storage/PlanFile.h"

#include <optional>

class AppModel;
class InkButton;
class LinkRow;
class PaperField;
class WhileShown;

// The morning check-in: asks what comes first today and starts a session on the answer. The
// field arrives filled with what was left for today; "START" waits for something to start.
class MorningCard : public NudgeFrame
{
    Q_OBJECT

public:
    explicit MorningCard(AppModel &model, QWidget *parent = nullptr);

    // The personality's question.
    static QString question(Personality personality);
    // The line under the headline: what yesterday left (the first-thing line, else the last
    // breadcrumb's task), then the question.
    static QString subtitle(
        Personality personality, const QString &tomorrowFirst, const std::optional<Breadcrumb> &pickUp);

    PaperField *field() const { return m_field; }
    InkButton *startButton() const { return m_start; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    PaperField *m_field = nullptr;
    InkButton *m_start = nullptr;
    LinkRow *m_links = nullptr;
    WhileShown *m_whileShown = nullptr;
};
