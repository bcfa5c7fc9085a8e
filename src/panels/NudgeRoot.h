#pragma once

#include <QWidget>

class AppModel;

// The nudge panel's content: the card of the nudge the model presented last.
class NudgeRoot : public QWidget
{
    Q_OBJECT

public:
    explicit NudgeRoot(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
