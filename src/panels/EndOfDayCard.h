#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"
#include "storage/HistoryFile.h"
#include "storage/PlanFile.h"

#include <optional>

class AppModel;
class InkButton;
class LinkRow;
class PaperField;

// The end of the working day: today's numbers, one line for tomorrow's first thing, clock out.
class EndOfDayCard : public NudgeFrame
{
    Q_OBJECT

public:
    explicit EndOfDayCard(AppModel &model, QWidget *parent = nullptr);

    static QString headlineFor(Personality personality);
    static QString bodyFor(Personality personality);
    // "Focused 2h 5m · 1 session · caught 3×".
    static QString statsLine(const DayStats &today);
    // "Plan: 1 of 3 done"; nothing with the daily plan off or nothing planned.
    static std::optional<QString> planLine(bool dailyPlan, const QList<PlanItem> &today);

    QLabel *stats() const { return m_stats; }
    QLabel *plan() const { return m_plan; }
    PaperField *field() const { return m_field; }
    InkButton *clockOutButton() const { return m_clockOut; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    QLabel *m_stats = nullptr;
    QLabel *m_plan = nullptr;
    PaperField *m_field = nullptr;
    InkButton *m_clockOut = nullptr;
    LinkRow *m_links = nullptr;
};
