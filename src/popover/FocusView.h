#pragma once

#include <QWidget>

class AppModel;

// The popover's main screen while a session runs and nothing looks wrong.
class FocusView : public QWidget
{
    Q_OBJECT

public:
    explicit FocusView(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
