#pragma once

#include "companion/Personality.h"
#include "panels/CardFrame.h"

#include <QString>
#include <QWidget>

#include <optional>

class AppModel;
class ClampedLabel;
class InkButton;
class LinkRow;
class QLabel;
class ShrinkingHeadline;
class SpokenCaption;
class WhileShown;

// The first card of a drift: the distraction's name in a huge headline, a line about it in the
// personality's words (or the caption of the recorded line playing), what the companion
// remembers, the stake at risk and when the distraction would be allowed; then back to work,
// "it's relevant" or five more minutes. It keeps nothing: every line is drawn from the model.
class CaughtCard : public CardFrame
{
    Q_OBJECT

public:
    explicit CaughtCard(AppModel &model, QWidget *parent = nullptr);

    // The headline: the label in upper case with the personality's ending right after it.
    static QString headline(const QString &label, Personality personality);
    static QString headlineEnding(Personality personality);
    static QString mainTitle(Personality personality);
    // "It's allowed from 10:05. It can wait till then." for a start in minutes after midnight.
    static QString allowedNote(int start);
    // The task the body talks about: the running session's, "the thing" without one.
    static QString bodyTask(const AppModel &model);
    // However long the task, the body keeps to this many lines, the last one cut.
    static constexpr int bodyLines = 4;

    // Draws every line from the model again.
    void refresh();

    ShrinkingHeadline *headlineLabel() const { return m_headline; }
    ClampedLabel *body() const { return m_body; }
    SpokenCaption *caption() const { return m_caption; }
    QLabel *memory() const { return m_memory; }
    QLabel *stake() const { return m_stakeText; }
    QLabel *allowed() const { return m_allowed; }
    InkButton *mainButton() const { return m_main; }
    LinkRow *links() const { return m_links; }
    // Whether a row is part of the card now (hidden rows take no room).
    bool showsCaption() const;
    bool showsMemory() const;
    bool showsStake() const;
    bool showsAllowed() const;

private:
    AppModel &m_model;
    ShrinkingHeadline *m_headline = nullptr;
    ClampedLabel *m_body = nullptr;
    SpokenCaption *m_caption = nullptr;
    QWidget *m_bodyRow = nullptr;
    QWidget *m_captionRow = nullptr;
    QLabel *m_memory = nullptr;
    QWidget *m_memoryRow = nullptr;
    QLabel *m_stakeText = nullptr;
    QWidget *m_stakeRow = nullptr;
    QLabel *m_allowed = nullptr;
    QWidget *m_allowedRow = nullptr;
    InkButton *m_main = nullptr;
    LinkRow *m_links = nullptr;
    WhileShown *m_follow = nullptr;
};
