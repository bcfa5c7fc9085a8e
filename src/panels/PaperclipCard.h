#pragma once

#include "companion/Guest.h"
#include "panels/GuestFrame.h"

class AppModel;
class QLabel;
class InkButton;
class LinkButton;
class SoftButton;

// The paperclip's unasked-for help. The letter tip offers "Yes" / "No" and a way to never see it
// again; the found tip offers the paperclip as the personality (unless it already is). Once the
// paperclip has answered, its reply takes the buttons' place. The card keeps no state: it follows
// the model's reply, whether this summoning found the paperclip, and the chosen personality.
class PaperclipCard : public GuestFrame
{
    Q_OBJECT

public:
    PaperclipCard(AppModel &model, PaperclipTip tip, QWidget *parent = nullptr);

    static QString headlineFor(PaperclipTip tip);
    static QString lineFor(PaperclipTip tip, bool justFound);

    PaperclipTip tip() const { return m_tip; }
    // The buttons below are null when the tip has no such control, hidden while it does not apply.
    QLabel *replyLabel() const { return m_reply; }
    InkButton *yesButton() const { return m_yes; }
    SoftButton *noButton() const { return m_no; }
    LinkButton *neverAgainButton() const { return m_neverAgain; }
    SoftButton *thanksButton() const { return m_thanks; }
    InkButton *tryButton() const { return m_try; }
    LinkButton *notNowButton() const { return m_notNow; }
    QWidget *unlockedLabel() const { return m_unlocked; }

private:
    void refresh();

    AppModel &m_model;
    PaperclipTip m_tip;
    QWidget *m_replyBlock = nullptr;
    QLabel *m_reply = nullptr;
    QWidget *m_buttons = nullptr;
    InkButton *m_yes = nullptr;
    SoftButton *m_no = nullptr;
    LinkButton *m_neverAgain = nullptr;
    SoftButton *m_thanks = nullptr;
    QWidget *m_tryRow = nullptr;
    InkButton *m_try = nullptr;
    LinkButton *m_notNow = nullptr;
    QWidget *m_unlocked = nullptr;
    QWidget *m_unlockedRow = nullptr;
};
