#pragma once

#include "companion/views/Eyes.h"

#include <QMargins>
#include <QPointer>

class AccessoryView;
class AppModel;
class CostumeOverlay;

// The companion itself where the interface shows it: the eyes dressed for the day. Today's
// costume wins; without one, the accessory the user earned and chose. It follows the model's
// mood, blinking, occasion and accessory by itself while it is shown, and catches up without
// animation when it is shown again.
class CompanionEyes : public Eyes
{
    Q_OBJECT

public:
    explicit CompanionEyes(AppModel &model, QWidget *parent = nullptr);
    ~CompanionEyes() override;

    // What is worn now: at most one of the two.
    CostumeOverlay *costumeOverlay() const;
    AccessoryView *accessoryView() const;
    // How far today's costume reaches past the eyes on each side (none without one): the room
    // the page leaves around them so that it covers no text.
    QMargins costumeReach() const;

signals:
    // Today's costume came, went or changed.
    void costumeChanged();

public:
    // Reads the model again. The model's and the settings' signals call it; the reduce-motion
    // flag has no signal of its own and is read here too.
    void refresh();

private:
    void catchUp();
    void dress();

    AppModel &m_model;
    QPointer<CostumeOverlay> m_costume;
    QPointer<AccessoryView> m_accessory;
};
