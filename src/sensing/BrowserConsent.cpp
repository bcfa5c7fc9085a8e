#include "sensing/BrowserConsent.h"

#include "platform/BrowserBridge.h"
#include "sensing/Automation.h"
#include "storage/SettingsStore.h"

BrowserConsent::BrowserConsent(SettingsStore &settings)
    : m_settings(settings)
{ }

std::optional<qint32> BrowserConsent::remembered(const QString &appId) const
{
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
    if (!bridge.isRunning(appId))
        return Automation::notRunning;
    return remembered(appId).value_or(Automation::notAsked);
}

void BrowserConsent::setConsent(const QString &appId, bool allowed)
{
    if (appId.isEmpty())
        return;
    IntegerMap answers = m_settings.browserConsent();
    const qint64 answer = allowed ? Automation::allowed : Automation::denied;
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
