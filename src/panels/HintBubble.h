#pragma once

#include <QWidget>

class AppModel;

// The "hmm." bubble: the eyes looking sideways and a handwritten "hmm.".
class HintBubble : public QWidget
{
    Q_OBJECT

public:
    explicit HintBubble(AppModel &model, QWidget *parent = nullptr);

private:
    AppModel &m_model;
};
