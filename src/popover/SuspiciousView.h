#pragma once

#include <QWidget>

class AppModel;
class Eyes;
class InkButton;
class QLabel;
class SoftButton;
class StackedHeadline;
class TickingText;

// The popover's main screen once the companion grew suspicious: how long on what, and the two
// answers (back to work, or it is work).
class SuspiciousView : public QWidget
{
    Q_OBJECT

public:
    explicit SuspiciousView(AppModel &model, QWidget *parent = nullptr);

    void refresh();

    TickingText *timer() const { return m_timer; }
    StackedHeadline *headline() const { return m_headline; }
    Eyes *eyes() const { return m_eyes; }
    QLabel *body() const { return m_body; }
    InkButton *backButton() const { return m_back; }
    SoftButton *claimButton() const { return m_claim; }

protected:
    // Return presses the push button that has the keyboard; on a choice or with none, it answers
    // "Get back to it".
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppModel &m_model;
    TickingText *m_timer = nullptr;
    StackedHeadline *m_headline = nullptr;
    Eyes *m_eyes = nullptr;
    QLabel *m_body = nullptr;
    InkButton *m_back = nullptr;
    SoftButton *m_claim = nullptr;
};
