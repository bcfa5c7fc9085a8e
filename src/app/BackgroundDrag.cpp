#include "app/BackgroundDrag.h"

void BackgroundDrag::press(QPoint pointer, QPoint windowAt)
{
    m_pressedAt = pointer;
    m_grab = pointer - windowAt;
    m_dragging = false;
}

std::optional<QPoint> BackgroundDrag::move(QPoint pointer, bool held)
{
    if (!m_pressedAt)
        return std::nullopt;
    // A release that never reached the window (it went up elsewhere) ends the drag all the same.
    if (!held) {
        release();
        return std::nullopt;
    }
    if (!m_dragging && (pointer - *m_pressedAt).manhattanLength() < m_threshold)
        return std::nullopt;
    m_dragging = true;
    return pointer - m_grab;
}

void BackgroundDrag::release()
{
    m_pressedAt.reset();
    m_dragging = false;
}
