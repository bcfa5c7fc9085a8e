#pragma once

#include <QWidget>

class AppModel;

// The break panel's content: the card of the model's shown break prompt.
class BreakPromptRoot : public QWidget
{
    Q_OBJECT

public:
    explicit BreakPromptRoot(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
