#pragma once

#include <QWidget>

class AppModel;
class QLabel;

// The bubble of a buddy's poke: the buddy's name followed by ": ZU!" in the handwriting. The
// simple first form: a capsule with the line, no drawing yet.
class PokeBubble : public QWidget
{
    Q_OBJECT

public:
    explicit PokeBubble(AppModel &model, QWidget *parent = nullptr);

    static QString line(const QString &pokedBy);
    QString text() const;

private:
    void refresh();

    AppModel &m_model;
    QLabel *m_label = nullptr;
};
