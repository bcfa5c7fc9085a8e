/*
 * Keeps one consent answer per browser app id in the settings and combines it with the bridge's
 * live state. Each query reads the settings map afresh, so nothing is cached here. Changes copy
 * the map, edit the copy and write it back whole.
 */
#include "sensing/BrowserConsent.h"

#include "platform/BrowserBridge.h"
#include "sensing/Automation.h"
#include "sensing/BrowserTables.h"
#include "storage/SettingsStore.h"

BrowserConsent::BrowserConsent(SettingsStore &settings)
    : m_settings(settings)
{ }

std::optional<qint32> BrowserConsent::remembered(const QString &appId) const
{
    // Returning the named constants instead of the stored number keeps any other value in the
    // settings from reaching status().
    const IntegerMap answers = m_settings.browserConsent();
    const auto it = answers.constFind(appId);
    if (it == answers.cend())
        return std::nullopt;
    if (*it == Automation::allowed)
        return Automation::allowed;
    if (*it == Automation::denied)
        return Automation::denied;
    return std::nullopt;
}

qint32 BrowserConsent::status(const QString &appId, BrowserBridge &bridge) const
{
    // Checked first, so even an allowed browser reports not running while it is closed.
    if (!bridge.isRunning(appId))
        return Automation::notRunning;
    return remembered(appId).value_or(Automation::notAsked);
}

std::optional<ReadingTrouble> BrowserConsent::trouble(const QString &appId, BrowserBridge &bridge)
{
    if (!bridge.readingEnabled())
        return ReadingTrouble { appId, ReadingTrouble::Kind::switchedOff };
    if (bridge.needsRestart(appId))
        return ReadingTrouble { appId, ReadingTrouble::Kind::restart };
    return std::nullopt;
}

bool BrowserConsent::anyAllowed() const
{
    const IntegerMap answers = m_settings.browserConsent();
    for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
        // An allowed answer stored under an id that is not in the scriptable table does not count.
        if (*it == Automation::allowed && BrowserTables::isScriptable(it.key()))
            return true;
    }
    return false;
}

void BrowserConsent::setConsent(const QString &appId, bool allowed)
{
    if (appId.isEmpty())
        return;
    IntegerMap answers = m_settings.browserConsent();
    const qint64 answer = allowed ? Automation::allowed : Automation::denied;
    // The default 1 equals neither answer. With the usual default 0, which is the allowed status,
    // a first "allow" would look already stored and be dropped.
    if (answers.value(appId, 1) == answer)
        return;
    answers.insert(appId, answer);
    m_settings.setBrowserConsent(answers);
}

void BrowserConsent::forget(const QString &appId)
{
    IntegerMap answers = m_settings.browserConsent();
    if (answers.remove(appId) > 0)
        m_settings.setBrowserConsent(answers);
}
