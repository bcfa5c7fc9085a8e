#pragma once

#include "platform/PanelWindows.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QEasingCurve;
class QPropertyAnimation;
class QScreen;

// A frameless, see-through window that floats above everything and hosts one root widget: the
// popover and the companion's cards. It takes the size its root asks for, places itself on the
// screen it belongs to, slides and fades in, fades out, and follows later changes of its root's
// size. Built once and reused: dismissing only hides it.
//
// Where no compositor runs nothing can fade or be see-through: the panel then appears and goes
// at once, and its window is an opaque one cut to the shape its root paints (rounded corners
// become jagged but nothing black shows around them).
class FloatingPanel : public QWidget
{
    Q_OBJECT

public:
    // Where the panel goes; worked out anew at every present() and refit.
    struct Placement
    {
        enum class Kind {
            overWindow, // over the top part of a window, centred on it
            nearCursor, // beside a point, above and to the right unless that leaves the screen
            statusItem, // under the status item (the anchor), else near the top right
            topRight,
            center, // a little above the middle
            upperThird // its top edge 26% of the usable height below the top
        };
        Kind kind = Kind::statusItem;
        QRect window; // overWindow
        QPoint point; // nearCursor

        static Placement overWindowOf(const QRect &window) { return { Kind::overWindow, window, {} }; }
        static Placement nearCursorAt(const QPoint &point) { return { Kind::nearCursor, {}, point }; }
        static Placement statusItem() { return { Kind::statusItem, {}, {} }; }
        static Placement topRight() { return { Kind::topRight, {}, {} }; }
        static Placement center() { return { Kind::center, {}, {} }; }
        static Placement upperThird() { return { Kind::upperThird, {}, {} }; }

        bool operator==(const Placement &) const = default;
    };

    using Kind = PanelWindows::Kind;

    // The slide in, the fade out and a growing refit, in milliseconds.
    static constexpr int slideMs = 340;
    static constexpr int fadeMs = 140;
    static constexpr int refitMs = 200;
    // How far the slide travels: down into place under the top edge, up into place elsewhere.
    static constexpr int dropFrom = 12;
    static constexpr int riseFrom = 8;
    // The slide's curve overshoots a little; the refit's settles softly; the fade-out eases in
    // and out (control points 0.25, 0.1, 0.25, 1).
    static QEasingCurve slideCurve();
    static QEasingCurve refitCurve();
    static QEasingCurve fadeCurve();

    // The desktop's side of every panel (hints, compositor, focus). Process-wide, set once by
    // the shell; without one nothing is asked of the desktop and a compositor is assumed.
    static void setWindows(PanelWindows *windows);
    static PanelWindows *windows();

    // Takes the root over. A keyable panel can take the keyboard; the others never do. A bubble
    // lets every click through to the windows beneath.
    FloatingPanel(QWidget *root, Placement placement, bool keyable, QWidget *parent = nullptr);
    FloatingPanel(QWidget *root, Placement placement, bool keyable, Kind kind, QWidget *parent = nullptr);
    ~FloatingPanel() override;

    QWidget *root() const { return m_root; }
    Placement placement() const { return m_placement; }
    void setPlacement(const Placement &placement) { m_placement = placement; }
    bool isKeyable() const { return m_keyable; }
    Kind kind() const { return m_kind; }

    // The rectangle, in screen coordinates, that the statusItem placement hangs under; read at
    // every placement. Nothing means the fallback near the top right.
    std::function<std::optional<QRect>()> anchorProvider;

    // The desktop asks for less motion: appear and refit without fading.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }

    // Shows the panel at its place. Already fully shown, it only moves; with reduced motion or no
    // compositor it appears in place; otherwise it slides in from its start frame, also when it
    // was sliding in or fading out (a fade-out under way then no longer hides it). With makeKey
    // a keyable panel also takes the keyboard; other panels never do.
    void present(bool makeKey);
    // Fades the panel out and hides it, unless it is presented again meanwhile. Nothing when it
    // is hidden or already on its way out. A panel that took the keyboard and still has it hands
    // it back to the window that had it before, once whatever closed it has run, unless the user
    // was moved meanwhile (movingUser(), or another window of Zy's took the keyboard).
    void dismiss();
    // A fade-out has started and not finished.
    bool isDismissing() const { return m_dismissing; }
    // The panel's window has the keyboard now.
    bool hasKeyboard() const;
    // The window manager still names this panel the active window. A grab (a key press sent
    // by another program, a menu) takes the keyboard from Qt's windows for a moment without
    // moving it anywhere else.
    bool activeForWindowManager() const;
    // A slide in or a growing refit is under way.
    bool isSliding() const;
    bool isRefitting() const;

    // Where the slide starts for a target frame.
    static QRect slideStart(const Placement &placement, const QRect &target);
    // The screen a placement belongs to, given the pointer and the anchor: the first screen
    // whose whole area holds the reference point, else the primary one, else the first.
    static int screenIndexFor(const QList<QRect> &screens, int primary, const Placement &placement,
        const std::optional<QRect> &anchor, const QPoint &pointer);

    // Where the panel should be now: its root's size on the screen of its anchor (or of the
    // pointer).
    QRect targetFrame() const;
    // Where the panel comes to rest: the end of a slide or refit under way, else where it is.
    QRect landing() const;

    // The placement maths, in screen coordinates with y down: the panel of the given size on the
    // usable area of a screen. The result keeps 8 pixels from the left, right and bottom edges
    // and touches at most the top one; a panel larger than the room keeps its top-right corner on
    // screen. Under a status item in the lower half of the screen (a bottom panel) it opens
    // above the item instead.
    static QRect frameFor(
        const Placement &placement, const QSize &size, const QRect &visibleFrame, const std::optional<QRect> &anchor);

    // Refits now instead of at the next turn of the loop (the coalesced refit runs the same).
    void fitNow();

    // Asks for the keyboard, remembering the window that had it. `fromElsewhere`: the user asked
    // for it from another window (a global key), so the window manager is asked as a pager asks,
    // which no focus-stealing rule holds back.
    void takeKeyboard(bool fromElsewhere = false);

    // Something is taking the user to another window (back to their work, another of Zy's
    // windows): that move decides where the keyboard goes, so no panel that holds it now hands
    // it back as it closes. Every takeKeyboard() counts as such a move.
    static void movingUser();

signals:
    // The panel stopped being the active window.
    void resignedKey();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void scheduleFit();
    // Lays the root out for what it shows now, innermost layouts first.
    void settleRoot();
    QSize contentSize() const;
    void layoutRoot(const QSize &size);
    bool composited() const;
    void showDressed();
    // Gives the window an alpha channel with a compositor and none without; only while hidden.
    void matchWindow(bool composited);
    void cutToShape(bool composited);
    void finishFadeOut();
    // After a close with the keyboard: hands it back unless the user was moved since it was taken.
    void handBack();

    QWidget *m_root = nullptr;
    // An opaque window's ground under the root: the root's own paper.
    QColor m_ground;
    Placement m_placement;
    bool m_keyable = false;
    Kind m_kind = Kind::card;
    bool m_reduceMotion = false;
    bool m_dismissing = false;
    bool m_fitScheduled = false;
    // The window that had the keyboard before this panel took it; 0 when it did not take it.
    quint64 m_keyboardBefore = 0;
    // The count of moves (movingUser()) when this panel took the keyboard.
    quint64 m_movesWhenTaken = 0;
    // When the panel was last put away; a panel shown again soon after is dressed once more.
    QElapsedTimer m_hiddenAt;
    QPropertyAnimation *m_slideFrame = nullptr;
    QPropertyAnimation *m_slideAlpha = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    QPropertyAnimation *m_refit = nullptr;
};
