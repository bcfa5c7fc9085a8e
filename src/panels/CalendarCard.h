#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"

#include <QDateTime>

class AppModel;
class InkButton;
class LinkRow;

// A focus block of the calendar has started a session by itself; the user may undo it.
class CalendarCard : public NudgeFrame
{
    Q_OBJECT

public:
    CalendarCard(AppModel &model, const QString &title, const QDateTime &until, QWidget *parent = nullptr);

    static QString headlineFor(Personality personality);
    // "Your calendar says “Deep work” until 3:30 PM. I'm watching."
    static QString bodyFor(const QString &title, const QDateTime &until);

    InkButton *goodButton() const { return m_good; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    QString m_title;
    QDateTime m_until;
    InkButton *m_good = nullptr;
    LinkRow *m_links = nullptr;
};
