#pragma once

#include "buddies/BuddyRoom.h"
#include "buddies/views/BuddyCard.h"

class AppModel;
class Eyes;
class QLabel;
class SoftButton;

// A room found on the network, in the lobby: focused eyes, "<host>'s room", whether this host
// is remembered (one click) or needs its code, and the join button.
class NearbyRow : public BuddyCard
{
    Q_OBJECT

public:
    NearbyRow(AppModel &model, const NearbyRoom &nearby, QWidget *parent = nullptr);

    const NearbyRoom &nearby() const { return m_nearby; }
    QString title() const;
    QString subtitle() const;
    SoftButton *joinButton() const { return m_join; }

    void refresh();

private:
    BuddyRoom &m_room;
    NearbyRoom m_nearby;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    SoftButton *m_join = nullptr;
};
