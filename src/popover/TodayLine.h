#pragma once

#include <QLabel>

class AppModel;

// The day's running totals that close the focus, suspicious and completion screens.
class TodayLine : public QLabel
{
    Q_OBJECT

public:
    explicit TodayLine(AppModel &model, QWidget *parent = nullptr);
    void refresh();

private:
    AppModel &m_model;
};
