#pragma once

#include <QPoint>

#include <optional>

// Moving a window by dragging its background. A press only takes note; the window moves once
// the pointer has gone past the drag distance with the button still held, and follows it until
// the button is up. A press and release that never moved that far is a click and moves nothing,
// and once the button is up nothing follows the pointer any more.
class BackgroundDrag
{
public:
    explicit BackgroundDrag(int threshold)
        : m_threshold(threshold)
    { }

    // The button went down at `pointer` (screen coordinates) over a window at `windowAt`.
    void press(QPoint pointer, QPoint windowAt);
    // The pointer moved; `held` is whether the button is still down. Gives where the window goes.
    std::optional<QPoint> move(QPoint pointer, bool held);
    void release();

    bool dragging() const { return m_dragging; }

private:
    int m_threshold;
    std::optional<QPoint> m_pressedAt;
    QPoint m_grab;
    bool m_dragging = false;
};
