/*
 * Builds a full AppModel on fake facilities, a clock that stands still and settings of its own,
 * and takes it down again in reverse order. Storage is switched off before the settings are made
 * and gets its former state back last, so one staged model can follow another. The model is given
 * the fakes by address, so they have to outlive it.
 */
#include "snapshots/StagedModel.h"

#include "platform/fake/FakeAudioStream.h"
#include "storage/SettingsStore.h"
#include "storage/Storage.h"
#include "storage/UserDefaults.h"

#include <QDate>
#include <QDir>
#include <QTime>

StagedModel::StagedModel()
    : StagedModel(nullptr, QDateTime(QDate(2026, 3, 9), QTime(10, 0)).toUTC())
{
}

StagedModel::StagedModel(std::unique_ptr<UserDefaults> defaults, const QDateTime &now)
    : m_storageWasDisabled(Storage::disabled())
    , m_clock(now)
{
    Storage::setDisabled(true);
    // Without a domain from the caller the settings go to a file in the temporary folder.
    m_defaults = defaults ? std::move(defaults)
                          : std::make_unique<UserDefaults>(m_folder.path() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
    // The screens show the demo user, never the account's own name.
    m_settings->setAccountName(QStringLiteral("Sam Taylor"));
    AppModel::Facilities facilities;
    facilities.frontWindow = &m_front;
    facilities.trust = &m_trust;
    facilities.idleMonitor = &m_idle;
    facilities.appControl = &m_apps;
    facilities.browserBridge = &m_bridge;
    facilities.calendarSource = &m_calendar;
    facilities.serviceDiscovery = &m_discovery;
    facilities.audio = std::make_unique<FakeAudioStream>();
    m_model = std::make_unique<AppModel>(*m_settings, std::move(facilities), m_clock);
}

StagedModel::~StagedModel()
{
    // The model goes before the settings and defaults it was built on.
    m_model.reset();
    m_settings.reset();
    m_defaults.reset();
    Storage::setDisabled(m_storageWasDisabled);
}
