#pragma once

#include "companion/views/PanelChrome.h"

#include <QString>

class AppModel;
class Eyes;
class InkButton;
class LinkButton;
class QLabel;
class ShrinkingHeadline;
class SoftButton;
class SpokenCaption;
struct Voice;

// The firm card, when the drift went on past the Caught card: glaring eyes, a shouted headline,
// how long the distractions have lasted without a break, and a confession button that turns the
// card into the restore card. No wordmark; 340 wide.
class StrongCard : public PanelChrome
{
    Q_OBJECT

public:
    static constexpr int cardWidth = 340;

    explicit StrongCard(AppModel &model, QWidget *parent = nullptr);

    // The body for a streak of seconds on distractions, counted in whole seconds rounded down.
    static QString bodyText(const Voice &voice, int streakSeconds);

    void refresh();

    Eyes *eyes() const { return m_eyes; }
    ShrinkingHeadline *headline() const { return m_headline; }
    QLabel *body() const { return m_body; }
    SpokenCaption *caption() const { return m_caption; }
    bool showsCaption() const;
    InkButton *confessButton() const { return m_confess; }
    SoftButton *relevantButton() const { return m_relevant; }
    LinkButton *moreButton() const { return m_more; }

private:
    AppModel &m_model;
    Eyes *m_eyes = nullptr;
    ShrinkingHeadline *m_headline = nullptr;
    QLabel *m_body = nullptr;
    SpokenCaption *m_caption = nullptr;
    QWidget *m_captionRow = nullptr;
    InkButton *m_confess = nullptr;
    SoftButton *m_relevant = nullptr;
    LinkButton *m_more = nullptr;
};
