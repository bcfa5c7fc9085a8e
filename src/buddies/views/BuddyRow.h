#pragma once

#include "buddies/BuddyRoom.h"
#include "buddies/views/BuddyCard.h"

class AppModel;
class ClampedLabel;
class CostumeOverlay;
class Eyes;
class QLabel;
class SoftButton;

// One other member of the room on the buddies page: the member's eyes (tired and faded once
// quiet), the name, a "host" tag, a one-line summary of what they are doing and the poke button.
class BuddyRow : public BuddyCard
{
    Q_OBJECT

public:
    BuddyRow(AppModel &model, const Buddy &buddy, QWidget *parent = nullptr);

    const Buddy &buddy() const { return m_buddy; }
    void setBuddy(const Buddy &buddy);

    // The line under the name, built from the member's shared status.
    static QString summary(const BuddyStatus &status, bool quiet);

    Eyes *eyes() const { return m_eyes; }
    QLabel *nameLabel() const { return m_name; }
    QString summaryText() const;
    QLabel *hostTag() const { return m_host; }
    SoftButton *pokeButton() const { return m_poke; }
    // The costume drawn over the eyes; null without one.
    CostumeOverlay *costume() const { return m_costume; }
    qreal eyesOpacity() const;

    void refresh();

private:
    AppModel &m_model;
    BuddyRoom &m_room;
    Buddy m_buddy;
    Eyes *m_eyes = nullptr;
    CostumeOverlay *m_costume = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_host = nullptr;
    ClampedLabel *m_summary = nullptr;
    SoftButton *m_poke = nullptr;
};
