#pragma once

#include <QWidget>

class AppModel;

// The popover's main screen while a session runs and the front window looks like a distraction.
class SuspiciousView : public QWidget
{
    Q_OBJECT

public:
    explicit SuspiciousView(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
