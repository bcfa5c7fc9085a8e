#pragma once

#include "companion/Personality.h"
#include "companion/views/PanelChrome.h"

#include <QString>

#include <optional>

class AppModel;
class InkButton;
class LinkButton;
class QLabel;
class Wordmark;

// The loud last resort, on the lime card in the middle of the screen: a large wordmark, a
// shouted one-liner and a plea (or the caption of the recorded line playing, in quotes).
class ChaosCard : public PanelChrome
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 480;

    explicit ChaosCard(AppModel &model, QWidget *parent = nullptr);

    static QString headline(Personality personality);
    // The body: the spoken line in curly quotes while there is one, else the personality's plea.
    static QString body(Personality personality, const std::optional<QString> &spokenLine);

    void refresh();

    Wordmark *wordmark() const { return m_wordmark; }
    QLabel *headlineLabel() const { return m_headline; }
    QLabel *bodyLabel() const { return m_body; }
    InkButton *returnButton() const { return m_return; }
    LinkButton *relevantButton() const { return m_relevant; }

private:
    AppModel &m_model;
    Wordmark *m_wordmark = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_body = nullptr;
    InkButton *m_return = nullptr;
    LinkButton *m_relevant = nullptr;
};
