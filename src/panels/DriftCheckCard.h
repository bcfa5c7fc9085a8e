#pragma once

#include "companion/Personality.h"
#include "panels/NudgeFrame.h"

#include <QDateTime>

class AppModel;
class InkButton;
class LinkRow;
class SoftButton;
class WhileShown;

// The question after lingering on a distraction during work hours: is this work or a break?
class DriftCheckCard : public NudgeFrame
{
    Q_OBJECT

public:
    DriftCheckCard(AppModel &model, const QString &label, QWidget *parent = nullptr);

    // "REDDIT AT 10:00 AM?": the label in capitals and the time now.
    static QString headlineFor(const QString &label, const QDateTime &now);
    static QString bodyFor(Personality personality);
    // "Break, 10 min".
    static QString breakTitle(int minutes);

    InkButton *workingButton() const { return m_working; }
    SoftButton *breakButton() const { return m_break; }
    LinkRow *links() const { return m_links; }

    void refresh();

private:
    AppModel &m_model;
    QString m_label;
    InkButton *m_working = nullptr;
    SoftButton *m_break = nullptr;
    LinkRow *m_links = nullptr;
    WhileShown *m_whileShown = nullptr;
};
