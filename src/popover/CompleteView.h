#pragma once

#include <QWidget>

class AppModel;

// The popover's main screen after a session ended.
class CompleteView : public QWidget
{
    Q_OBJECT

public:
    explicit CompleteView(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
