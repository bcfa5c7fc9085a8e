#pragma once

#include <QEasingCurve>
#include <QWidget>

class AppModel;
class InkButton;
class JarList;
class LinkButton;
class EffectTransition;
class QLabel;
class QPropertyAnimation;
class SoftButton;
class TickingText;

// The popover's main screen during a break: the clock, what to do with the break, the coach,
// and the ways out (back to work, five more minutes, done for now).
class BreakView : public QWidget
{
    Q_OBJECT

public:
    explicit BreakView(AppModel &model, QWidget *parent = nullptr);

    void refresh();

    TickingText *clock() const { return m_clock; }
    QLabel *line() const { return m_line; }
    QWidget *coach() const { return m_coach; }
    QLabel *suggestion() const { return m_suggestion; }
    QLabel *verdict() const { return m_verdict; }
    // "Another": a new idea, which it reads as its description.
    LinkButton *anotherButton() const { return m_another; }
    QWidget *jar() const { return m_jar; }
    LinkButton *jarToggle() const { return m_jarToggle; }
    bool jarListOpen() const { return m_showLater; }
    JarList *jarList() const { return m_jarList; }
    // The list opens and closes with a fade of 0.2 s that eases out.
    static constexpr int listFadeMs = 200;
    static QEasingCurve listFadeCurve();
    QPropertyAnimation *listFade() const;
    InkButton *backButton() const { return m_back; }

protected:
    // Return presses the push button that has the keyboard; on a choice or with none, it answers
    // "I'M BACK".
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AppModel &m_model;
    TickingText *m_clock = nullptr;
    QLabel *m_line = nullptr;
    QWidget *m_coachHolder = nullptr;
    QWidget *m_coach = nullptr;
    QLabel *m_suggestion = nullptr;
    LinkButton *m_another = nullptr;
    QLabel *m_verdict = nullptr;
    InkButton *m_back = nullptr;
    QWidget *m_jarHolder = nullptr;
    QWidget *m_jar = nullptr;
    LinkButton *m_jarToggle = nullptr;
    JarList *m_jarList = nullptr;
    // Whether the jar's list is open: the view's own state, opened by itself on every showing
    // while jar-at-break is on.
    bool m_showLater = false;
    EffectTransition *m_listFade = nullptr;
};
