#pragma once

#include <QWidget>

class AppModel;
class Eyes;
class QLabel;

// The easter-egg bubble: the companion's one-liner in the handwriting beside its eyes. The
// simple first form: the guest's drawing is not shown yet, the eyes stand in for every guest.
class EggBubble : public QWidget
{
    Q_OBJECT

public:
    explicit EggBubble(AppModel &model, QWidget *parent = nullptr);

    QString text() const;

private:
    void refresh();

    AppModel &m_model;
    Eyes *m_eyes = nullptr;
    QLabel *m_label = nullptr;
};
