#pragma once

#include <QWidget>

class AppModel;

// The popover's main screen while no session runs: the task, its length and how to start.
class StartScreen : public QWidget
{
    Q_OBJECT

public:
    explicit StartScreen(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
