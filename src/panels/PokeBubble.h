#pragma once

#include <QWidget>

class AppModel;
class Eyes;
class PanelChrome;
class QLabel;

// The bubble of a buddy's poke: glaring eyes and the poker's name followed by ": ZU!" in the
// handwriting, on a lime capsule. It takes its ideal size, so a long name widens the bubble (and
// its panel) instead of being cut; a new poke while it is up replaces the name at once.
class PokeBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr int height = 44;

    explicit PokeBubble(AppModel &model, QWidget *parent = nullptr);

    // The bubble's text for a name; the name is inserted as it is.
    static QString line(const QString &pokedBy);
    QString text() const;
    Eyes *eyes() const { return m_eyes; }
    PanelChrome *chrome() const { return m_chrome; }

private:
    void refresh();

    AppModel &m_model;
    PanelChrome *m_chrome = nullptr;
    Eyes *m_eyes = nullptr;
    QLabel *m_label = nullptr;
};
