#pragma once

#include "engine/SessionRecords.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class AppModel;
class PanelChrome;
class QVBoxLayout;
class WhileShown;

// The popover: one screen at a time on a card 340 wide, as tall as that screen. The model's
// route picks the page; on the main page its phase picks the screen (start, focus or
// suspicious, completion, break). The break screen sits on the cool paper, everything else on
// paper. The root holds no state and starts nothing: the screens read the model and call it.
//
// It finds the model in its environment and builds itself once the environment is attached.
// It follows the route, the phase and the drift only while shown, and catches up when it opens.
class PopoverRoot : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 340;
    static constexpr qreal cornerRadius = 16;

    // What the popover shows; the last seven are the pages of the other routes.
    enum class Screen {
        start,
        focus,
        suspicious,
        complete,
        rest,
        later,
        today,
        plan,
        patterns,
        receipt,
        trophies,
        buddies
    };

    // The route first: any page but main wins whatever the phase. On main the phase decides,
    // and in a session whether the drift looks suspicious.
    static Screen screenFor(Route route, Phase phase, bool suspicious);
    // The cool paper for the break screen only; a page opened during a break is on paper.
    static QColor fillFor(Route route, Phase phase);

    explicit PopoverRoot(QWidget *parent = nullptr);

    // Null until an environment is attached.
    AppModel *model() const { return m_model; }
    // Brings the content up to date from the model now, for a window about to be sized to it,
    // and gives the keyboard to the start screen's task field, or to any other screen's first
    // named control unless the screen has it.
    void catchUp();

    // What is on the card now, and its widget (null before the environment comes).
    Screen screen() const { return m_screen; }
    QWidget *screenWidget() const { return m_screenWidget; }
    QColor fill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent *event) override;

private:
    void build();
    void refresh();
    // `opening`: the popover is about to show, and a screen's home for the keyboard takes it back.
    void giveScreenTheKeyboard(bool opening = false);
    // Shown, and not on its way out.
    bool staysOpen() const;
    QWidget *makeScreen(Screen screen);

    AppModel *m_model = nullptr;
    WhileShown *m_whileShown = nullptr;
    PanelChrome *m_chrome = nullptr;
    QVBoxLayout *m_column = nullptr;
    Screen m_screen = Screen::start;
    QPointer<QWidget> m_screenWidget;
};
