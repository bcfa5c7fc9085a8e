#pragma once

#include "panels/CardFrame.h"

#include <QPointer>

class AppModel;
class ClampedLabel;
class InkButton;
class LinkRow;
class QLabel;
class SessionRewards;
class WrapUpForm;

// The card after a timed session ran out: "DONE.", what the session was, the rewards, the
// wrap-up form when one is wanted, then a break, another round or finish. Everything follows
// the model's last completed session live: naming it in the form rewrites the summary at once.
class SessionDoneCard : public CardFrame
{
    Q_OBJECT

public:
    // "25 minutes on “Write report”. Caught 2×." An unnamed session is "something".
    static QString summary(int minutes, const QString &task, int caught);
    // However long the task, the summary keeps to this many lines, the last one cut.
    static constexpr int summaryLines = 4;

    explicit SessionDoneCard(AppModel &model, QWidget *parent = nullptr);

    QLabel *done() const { return m_done; }
    // The summary, the rewards and the form; hidden without a completed session.
    QWidget *sessionGroup() const { return m_group; }
    ClampedLabel *summaryLabel() const { return m_summary; }
    SessionRewards *rewards() const { return m_rewards; }
    // Null while no form is wanted.
    WrapUpForm *wrapUpForm() const;
    InkButton *takeBreak() const { return m_takeBreak; }
    LinkRow *links() const { return m_links; }

    void refresh();

    // Always the card's width, and the height its rows take at that width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void finish();
    // The wrap-up's entries, saved before the card moves on.
    void keepEntries();
    void dropWrapUp();

    AppModel &m_model;
    QLabel *m_done = nullptr;
    QWidget *m_group = nullptr;
    ClampedLabel *m_summary = nullptr;
    SessionRewards *m_rewards = nullptr;
    QWidget *m_wrapUpSlot = nullptr;
    QPointer<WrapUpForm> m_wrapUp;
    InkButton *m_takeBreak = nullptr;
    LinkRow *m_links = nullptr;
};
