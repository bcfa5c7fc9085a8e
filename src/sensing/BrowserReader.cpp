#include "sensing/BrowserReader.h"

#include "platform/BrowserBridge.h"
#include "sensing/Automation.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserTables.h"
#include "sensing/Domains.h"

BrowserReader::BrowserReader(BrowserBridge &bridge, const BrowserConsent &consent, const Clock &clock)
    : m_bridge(bridge)
    , m_consent(consent)
    , m_clock(clock)
{ }

namespace {

// Taken less than `ms` ago; never when taken "later" than now, before the clock was set back.
bool isRecent(const QDateTime &taken, const QDateTime &now, qint64 ms)
{
    const qint64 age = taken.msecsTo(now);
    return age >= 0 && age < ms;
}

} // namespace

bool BrowserReader::canRead(const QString &bundleID) const
{
    return BrowserTables::isScriptable(bundleID) && m_bridge.canRead(bundleID);
}

std::optional<QString> BrowserReader::domain(const QString &bundleID, const std::optional<QString> &title, qint32 pid)
{
    // Title-only browsers and every other application are never asked anything.
    if (!canRead(bundleID))
        return std::nullopt;

    const QDateTime now = m_clock.now();
    if (m_last && m_last->bundleID == bundleID && m_last->pid == pid && m_last->title == title
        && isRecent(m_last->at, now, reuseMs))
        return m_last->domain;

    if (consent(bundleID) != Automation::allowed)
        return std::nullopt;

    const std::optional<QString> host = fetchDomain(bundleID, pid);
    m_last = Last { bundleID, pid, title, host, now };
    return host;
}

qint32 BrowserReader::consent(const QString &bundleID)
{
    const QDateTime now = m_clock.now();
    const auto cached = m_consentCache.constFind(bundleID);
    if (cached != m_consentCache.cend()) {
        // An allowed browser stays allowed until a read is refused or the cache is emptied.
        if (cached->status == Automation::allowed || isRecent(cached->at, now, recheckMs))
            return cached->status;
    }
    const qint32 status = m_consent.status(bundleID, m_bridge);
    m_consentCache.insert(bundleID, ConsentEntry { status, now });
    return status;
}

std::optional<QString> BrowserReader::fetchDomain(const QString &bundleID, qint32 pid)
{
    const BrowserBridge::TabRead read = m_bridge.frontTabHost(bundleID, pid);
    // A refusal found while reading overrides even a cached allowed status, so a permission
    // taken back is noticed at the next read.
    if (read.error == Automation::denied)
        m_consentCache.insert(bundleID, ConsentEntry { Automation::denied, m_clock.now() });
    if (!read.host)
        return std::nullopt;
    return Domains::cleanHost(*read.host);
}

bool BrowserReader::closeFrontTab(const QString &bundleID, const QString &ifOn)
{
    if (!BrowserTables::scripts().contains(bundleID) || !BrowserTables::closeScripts().contains(bundleID)
        || !m_bridge.canRead(bundleID) || ifOn.isEmpty())
        return false;
    if (consent(bundleID) != Automation::allowed)
        return false;

    // Read afresh: the user may have moved to another site since the last poll. The window is
    // the one last read for this browser.
    const qint32 pid = m_last && m_last->bundleID == bundleID ? m_last->pid : 0;
    const std::optional<QString> host = fetchDomain(bundleID, pid);
    if (!host || !Domains::matches(*host, ifOn))
        return false;

    const bool closed = m_bridge.closeFrontTab(bundleID, pid);
    m_last.reset();
    return closed;
}
