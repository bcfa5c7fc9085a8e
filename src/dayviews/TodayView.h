#pragma once

#include "dayviews/TodayReport.h"

#include <QList>
#include <QWidget>

class AppModel;
class Eyes;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class SuspectRow;

// Today's report ("Today's crimes."): the day's figures, the usual suspects, the focus and plan
// totals, links to the other day pages and the companion's verdict. It writes nothing; its links
// only change the route. While shown it follows the day as it is booked, second by second.
class TodayView : public QWidget
{
    Q_OBJECT

public:
    explicit TodayView(AppModel &model, QWidget *parent = nullptr);

    // Reads the model and the stores again; rebuilds only the parts whose text changed.
    void refresh();

    // What is shown now, for tests.
    QList<TodayReport::StatLine> statLines() const { return m_shownStats; }
    QList<SuspectRow *> suspectRows() const { return m_rows; }
    QLabel *emptyLine() const { return m_empty; }
    QLabel *summaryLine() const { return m_summary; }
    // The figures' one stop of the keyboard, named by what they say.
    QWidget *figures() const { return m_figures; }
    QLabel *planLine() const { return m_plan; }
    QLabel *coachingLine() const { return m_coaching; }
    QList<TodayReport::Link> links() const { return m_shownLinks; }
    QLabel *verdictLine() const { return m_verdict; }
    Eyes *eyes() const { return m_eyes; }

private:
    void rebuildStats(const QList<TodayReport::StatLine> &lines);
    void rebuildSuspects(const QList<RankedDistraction> &ranking);
    void rebuildLinks(const QList<TodayReport::Link> &links);

    AppModel &m_model;
    QLabel *m_date = nullptr;
    QWidget *m_figures = nullptr;
    QVBoxLayout *m_stats = nullptr;
    QList<TodayReport::StatLine> m_shownStats;
    QLabel *m_empty = nullptr;
    QWidget *m_emptyHolder = nullptr;
    QWidget *m_suspectsBox = nullptr;
    QVBoxLayout *m_suspects = nullptr;
    QList<SuspectRow *> m_rows;
    QList<RankedDistraction> m_shownRanking;
    QLabel *m_summary = nullptr;
    QLabel *m_plan = nullptr;
    QWidget *m_planHolder = nullptr;
    QLabel *m_coaching = nullptr;
    QWidget *m_coachingHolder = nullptr;
    QWidget *m_linksHolder = nullptr;
    QHBoxLayout *m_links = nullptr;
    QList<TodayReport::Link> m_shownLinks;
    bool m_linksBuilt = false;
    QLabel *m_verdict = nullptr;
    Eyes *m_eyes = nullptr;
};
