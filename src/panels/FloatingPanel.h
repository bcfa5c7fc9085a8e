#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <optional>

class QPropertyAnimation;

// A frameless, see-through window that floats above everything and hosts one root widget: the
// popover and the companion's cards. It takes the size its root asks for, places itself on the
// screen it belongs to, fades in and out, and follows later changes of its root's size.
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

    // The fade in and out, in milliseconds.
    static constexpr int fadeMs = 140;

    // Takes the root over. A keyable panel can take the keyboard; the others never do.
    FloatingPanel(QWidget *root, Placement placement, bool keyable, QWidget *parent = nullptr);

    QWidget *root() const { return m_root; }
    Placement placement() const { return m_placement; }
    void setPlacement(const Placement &placement) { m_placement = placement; }
    bool isKeyable() const { return m_keyable; }

    // The rectangle, in screen coordinates, that the statusItem placement hangs under; read at
    // every placement. Nothing means the fallback near the top right.
    std::function<std::optional<QRect>()> anchorProvider;

    // The desktop asks for less motion: appear and refit without fading.
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }

    // Shows the panel at its place, fading in unless it is already fully shown (then it only
    // moves) or motion is reduced. Cancels a fade-out under way. With makeKey a keyable panel
    // also takes the keyboard.
    void present(bool makeKey);
    // Fades the panel out and hides it, unless it is presented again meanwhile. Nothing when it
    // is hidden or already on its way out.
    void dismiss();
    // A fade-out has started and not finished.
    bool isDismissing() const { return m_dismissing; }

    // Where the panel should be now: its root's size on the screen of its anchor (or of the
    // pointer).
    QRect targetFrame() const;

    // The placement maths, in screen coordinates with y down: the panel of the given size on the
    // usable area of a screen. The result keeps 8 pixels from the left, right and bottom edges
    // and touches at most the top one; a panel larger than the room keeps its top-right corner on
    // screen. Under a status item in the lower half of the screen (a bottom panel) it opens
    // above the item instead.
    static QRect frameFor(
        const Placement &placement, const QSize &size, const QRect &visibleFrame, const std::optional<QRect> &anchor);

signals:
    // The panel stopped being the active window.
    void resignedKey();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleFit();

    QWidget *m_root = nullptr;
    Placement m_placement;
    bool m_keyable = false;
    bool m_reduceMotion = false;
    bool m_dismissing = false;
    bool m_fitScheduled = false;
    QPropertyAnimation *m_fade = nullptr;
};
