#pragma once

#include "engine/AppModel.h"
#include "platform/fake/FakeAppControl.h"
#include "platform/fake/FakeBrowserBridge.h"
#include "platform/fake/FakeCalendarSource.h"
#include "platform/fake/FakeFrontWindow.h"
#include "platform/fake/FakeIdleMonitor.h"
#include "platform/fake/FakeServiceDiscovery.h"
#include "platform/fake/FakeTrust.h"
#include "storage/Clock.h"

#include <QTemporaryDir>

#include <memory>

class SettingsStore;
class UserDefaults;

// A model for pictures: every facility a fake, the settings in a private temporary folder that
// goes away with it, the stores kept off the disk, the clock standing still on a Monday
// morning. It never reads or writes the user's own files and never makes a sound. Shots set
// the state they want to show (settings, the session, the shown card) and then build the view.
class StagedModel
{
public:
    StagedModel();
    // The same on the given settings domain, with the clock standing at `now`.
    StagedModel(std::unique_ptr<UserDefaults> defaults, const QDateTime &now);
    ~StagedModel();
    StagedModel(const StagedModel &) = delete;
    StagedModel &operator=(const StagedModel &) = delete;

    AppModel &model() { return *m_model; }
    SettingsStore &settings() { return *m_settings; }
    ManualClock &clock() { return m_clock; }
    FakeFrontWindow &front() { return m_front; }
    FakeTrust &trust() { return m_trust; }

private:
    QTemporaryDir m_folder;
    bool m_storageWasDisabled = false;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    ManualClock m_clock;
    FakeFrontWindow m_front;
    FakeTrust m_trust;
    FakeIdleMonitor m_idle;
    FakeAppControl m_apps;
    FakeBrowserBridge m_bridge;
    FakeCalendarSource m_calendar;
    // Pictures never reach the network.
    FakeServiceDiscovery m_discovery;
    std::unique_ptr<AppModel> m_model;
};
