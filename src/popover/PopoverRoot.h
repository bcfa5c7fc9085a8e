#pragma once

#include <QWidget>

class AppModel;
class CompanionEyes;
class InkButton;
class PanelChrome;
class QLabel;
class QLineEdit;
class StatusPill;
class WhileShown;

// The popover's content: the wordmark, the phase and the timer over the companion's eyes, and
// the one action of the moment (start, end the session, end the break, done). It finds the
// model in its environment, builds itself once the environment is attached and then follows the
// model's route and phase by itself, but only while it is shown: it catches up when it opens.
// The pages of the other routes are placeholders.
class PopoverRoot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 340;

    explicit PopoverRoot(QWidget *parent = nullptr);

    // Null until an environment is attached.
    AppModel *model() const { return m_model; }
    // Brings the content up to date from the model now, for a window about to be sized to it.
    void catchUp();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void refresh();
    void refreshTimer();
    void start();

    AppModel *m_model = nullptr;
    WhileShown *m_whileShown = nullptr;
    PanelChrome *m_chrome = nullptr;
    QLabel *m_wordmark = nullptr;
    StatusPill *m_pill = nullptr;
    QLabel *m_timer = nullptr;
    CompanionEyes *m_eyes = nullptr;
    QWidget *m_idle = nullptr;
    QLineEdit *m_task = nullptr;
    InkButton *m_start = nullptr;
    QWidget *m_focus = nullptr;
    QLabel *m_focusTask = nullptr;
    QWidget *m_rest = nullptr;
    QWidget *m_complete = nullptr;
    QWidget *m_page = nullptr;
    QLabel *m_pageTitle = nullptr;
};
