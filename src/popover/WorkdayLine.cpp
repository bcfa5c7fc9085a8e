/*
 * Fills a notice strip with the workday status and turns a click on its link into the matching
 * model call, then sets itself again from the model.
 */
#include "popover/WorkdayLine.h"

#include "engine/AppModel.h"
#include "popover/StartText.h"

WorkdayLine::WorkdayLine(AppModel &model, const QString &status, QWidget *parent)
    : NoticeStrip(parent)
    , m_model(model)
{
    connect(this, &NoticeStrip::linkClicked, this, &WorkdayLine::clicked);
    setStatus(status);
}

void WorkdayLine::setStatus(const QString &status)
{
    const bool dayOff = m_model.isDayOff();
    setSymbol(StartText::workdayIcon(dayOff));
    setText(status);
    setLinkTitle(StartText::workdaySwitch(dayOff, m_model.isWorkTime()).value_or(QString()));
}

void WorkdayLine::clicked()
{
    // Decided again at the click: the day may have turned since the line was drawn.
    if (m_model.isDayOff())
        m_model.backOnToday();
    else if (m_model.isWorkTime())
        m_model.takeDayOff();
    // Read after the call, which may have changed the status, the icon and the switch.
    setStatus(m_model.workdayStatus().value_or(QString()));
}
