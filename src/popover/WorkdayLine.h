#pragma once

#include "popover/NoticeStrip.h"

class AppModel;

// Where the working day stands, on the start screen: the model's workday status with a
// briefcase (a moon on a day off) and the one switch that matters now: "Day off" during work
// time, "I'm back" on a day taken off.
class WorkdayLine : public NoticeStrip
{
    Q_OBJECT

public:
    WorkdayLine(AppModel &model, const QString &status, QWidget *parent = nullptr);

    // The status as the start screen read it; the icon and switch are read from the model again.
    void setStatus(const QString &status);

private:
    void clicked();

    AppModel &m_model;
};
