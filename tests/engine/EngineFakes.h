#pragma once

#include "companion/CueSounds.h"
#include "companion/ResourceBundle.h"
#include "companion/SoundCue.h"
#include "engine/AppModel.h"
#include "engine/Panels.h"
#include "engine/StatusItemView.h"
#include "platform/fake/FakeAppControl.h"
#include "platform/fake/FakeAudioOut.h"
#include "platform/fake/FakeAudioStream.h"
#include "platform/fake/FakeBrowserBridge.h"
#include "platform/fake/FakeCalendarSource.h"
#include "platform/fake/FakeFrontWindow.h"
#include "platform/fake/FakeIdleMonitor.h"
#include "platform/fake/FakeMediaDevicesInUse.h"
#include "platform/fake/FakeNotificationSink.h"
#include "platform/fake/FakeServiceDiscovery.h"
#include "platform/fake/FakeTrust.h"
#include "sensing/ActivityWatcher.h"
#include "storage/SettingsStore.h"
#include "storage/UserDefaults.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <memory>

// A window in front for the fake front window; its process is told apart from the id.
inline FrontWindowInfo frontWindowInfo(
    quint64 id, const QString &appId, const QString &name, const QString &title = QString())
{
    FrontWindowInfo info;
    info.windowId = id;
    info.appId = appId;
    info.appName = name;
    info.pid = qint32(id) + 100;
    if (!title.isEmpty())
        info.title = title;
    return info;
}

// Neither fake adds signals, so neither needs its own meta-object.

// Panels that only write down what they were asked to do.
class RecordingPanels : public Panels
{
public:
    using Panels::Panels;

    void showIntervention() override { calls << QStringLiteral("showIntervention"); }
    void hideIntervention() override { calls << QStringLiteral("hideIntervention"); }
    void showBreakPrompt() override { calls << QStringLiteral("showBreakPrompt"); }
    void hideBreakPrompt() override { calls << QStringLiteral("hideBreakPrompt"); }
    void showNudge() override { calls << QStringLiteral("showNudge"); }
    void hideNudge() override { calls << QStringLiteral("hideNudge"); }
    void flashHint() override { calls << QStringLiteral("flashHint"); }
    void flashPoke() override { calls << QStringLiteral("flashPoke"); }
    void flashEgg() override { calls << QStringLiteral("flashEgg"); }
    void movingUser() override { calls << QStringLiteral("movingUser"); }
    void showCapture(bool startsSession) override
    {
        calls << (startsSession ? QStringLiteral("showCapture:starts") : QStringLiteral("showCapture:files"));
    }

    QStringList calls;
};

// A status item that counts its redraws and keeps a popover flag.
class RecordingStatusItem : public StatusItemView
{
public:
    using StatusItemView::StatusItemView;

    void refresh() override { ++refreshes; }
    void open(Route route) override
    {
        opened << route;
        showing = true;
    }
    void close() override
    {
        ++closes;
        showing = false;
    }
    bool popoverShowing() const override { return showing; }

    int refreshes = 0;
    int closes = 0;
    QList<Route> opened;
    bool showing = false;
};

// Everything a model needs, on fakes, in a folder of its own. The clock starts on a Monday
// morning in UTC. The cue sounds are written into that folder too, and the voice lines come from
// its "voice" folder, empty unless a test puts a script there before build().
struct ModelRig
{
    ModelRig()
    {
        defaults = std::make_unique<UserDefaults>(storage.configFolder() + QStringLiteral("/settings.json"));
        qputenv("XDG_CACHE_HOME", (storage.root() + QStringLiteral("/cache")).toUtf8());
        QDir().mkpath(voiceFolder());
        ResourceBundle::setVoiceFolderOverride(voiceFolder());
    }
    ~ModelRig()
    {
        model.reset();
        ResourceBundle::setVoiceFolderOverride(QString());
    }

    QString voiceFolder() const { return storage.root() + QStringLiteral("/voice"); }

    // Surprises start switched off: on the rig's Monday every start would bring the Monday mug.
    // Tests of the surprises switch them on.
    SettingsStore &makeSettings()
    {
        if (!settings) {
            settings = std::make_unique<SettingsStore>(*defaults);
            settings->setSurprises(false);
        }
        return *settings;
    }

    AppModel &build()
    {
        makeSettings();
        AppModel::Facilities facilities;
        facilities.frontWindow = &front;
        facilities.trust = &trust;
        facilities.idleMonitor = &idle;
        facilities.appControl = &apps;
        facilities.browserBridge = &bridge;
        facilities.calendarSource = &calendar;
        auto stream = std::make_unique<FakeAudioStream>();
        audioStream = stream.get();
        facilities.audio = std::move(stream);
        facilities.audioOut = &audioOut;
        facilities.notifications = &notifications;
        facilities.mediaInUse = &media;
        facilities.serviceDiscovery = &discovery;
        model = std::make_unique<AppModel>(*settings, std::move(facilities), clock);
        model->watcher().setOwnApp(QStringLiteral("zy"), 999999);
        return *model;
    }

    void link()
    {
        model->setPanels(&panels);
        model->setStatusItem(&statusItem);
    }

    // The named sounds of the cues played so far ("Pop", "Glass", …), in order.
    QStringList sounds() const
    {
        QStringList names;
        for (const FakeAudioOut::Cue &cue : audioOut.cues) {
            const auto named = std::find_if(soundNames().cbegin(), soundNames().cend(),
                [&cue](const QString &sound) { return CueSounds::sound(sound) == cue.wav; });
            names << (named == soundNames().cend() ? QStringLiteral("?") : *named);
        }
        return names;
    }
    // The named sound a cue plays with the personality in force.
    QString sound(SoundCue cue) const { return name(cue, model->activePersonality()); }

    // Moves the clock one second and ticks, n times.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(1);
            model->tick();
        }
    }

    ScopedStorage storage;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SettingsStore> settings;
    ManualClock clock { QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC) };
    FakeFrontWindow front;
    FakeTrust trust;
    FakeIdleMonitor idle;
    FakeAppControl apps;
    FakeBrowserBridge bridge;
    FakeCalendarSource calendar;
    FakeAudioOut audioOut;
    FakeNotificationSink notifications;
    FakeMediaDevicesInUse media;
    FakeServiceDiscovery discovery;
    RecordingPanels panels;
    RecordingStatusItem statusItem;
    std::unique_ptr<AppModel> model;
    // The ambient output the model's player owns; valid while the model lives.
    FakeAudioStream *audioStream = nullptr;
};
