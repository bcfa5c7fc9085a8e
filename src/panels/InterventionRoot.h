#pragma once

#include <QWidget>

class AppModel;

// The intervention panel's content: the card of the model's shown intervention.
class InterventionRoot : public QWidget
{
    Q_OBJECT

public:
    explicit InterventionRoot(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
