#pragma once

#include <QString>
#include <QWidget>

// The announcement the window of `near` last showed (Announcement::say), or empty when it shows
// none.
inline QString announced(QWidget *near)
{
    auto *said = near->window()->findChild<QWidget *>(QStringLiteral("zyAnnouncement"), Qt::FindDirectChildrenOnly);
    return said && said->isVisible() ? said->accessibleName() : QString();
}
