#pragma once

#include <QWidget>

class AppModel;

// The popover's main screen during a break.
class BreakView : public QWidget
{
    Q_OBJECT

public:
    explicit BreakView(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
