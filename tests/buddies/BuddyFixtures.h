#pragma once

#include "buddies/BuddyRoom.h"
#include "engine/EngineFakes.h"
#include "storage/SettingsStore.h"

#include <memory>

// Members and a model for the buddy views' tests.
namespace BuddyFixtures {

inline BuddyStatus status(const QString &id, const QString &name, const QString &mood = QStringLiteral("focused"),
    const QString &phase = QStringLiteral("focus"))
{
    BuddyStatus status;
    status.id = id;
    status.name = name;
    status.mood = mood;
    status.phase = phase;
    return status;
}

inline Buddy member(const QString &id, const QString &name, const QDateTime &heard,
    const QString &mood = QStringLiteral("focused"), bool isHost = false)
{
    return Buddy { status(id, name, mood), heard, isHost };
}

// A model on fakes with buddies switched on; its clock and its `now` agree.
struct Rig
{
    explicit Rig(bool enabled = true)
    {
        model.makeSettings().setBuddiesEnabled(enabled);
        model.build();
        model.link();
        model.model->setNow(model.clock.now());
        room().setClock(model.clock);
        room().setEnabled(enabled);
    }

    AppModel &app() { return *model.model; }
    BuddyRoom &room() { return model.model->buddies(); }
    SettingsStore &settings() { return *model.settings; }
    QDateTime now() const { return model.clock.now(); }
    // Moves the clock and the model's `now` together.
    void advanceMs(qint64 ms)
    {
        model.clock.set(model.clock.now().addMSecs(ms));
        model.model->setNow(model.clock.now());
    }

    ModelRig model;
};

} // namespace BuddyFixtures
