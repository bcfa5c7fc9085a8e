/*
 * Holds the current answers on reading windows and browser tabs and signals when they are updated.
 * Window access is a cached flag, changed after construction only through setAccessibility(). The
 * browser list is put together by listBrowsers() and stored on a later turn of the event loop. A
 * user's answer passes through answered(), which records it, switches reading on if allowed, and
 * then queues the refresh. The four collaborators are held by reference, so they must stay alive
 * as long as this object is used.
 */
#include "sensing/Permissions.h"

#include "platform/BrowserBridge.h"
#include "platform/DesktopEntries.h"
#include "platform/Trust.h"
#include "sensing/Automation.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserTables.h"

#include <QTimer>

#include <algorithm>

Permissions::Permissions(
    Trust &trust, BrowserConsent &consent, BrowserBridge &bridge, DesktopEntries &entries, QObject *parent)
    : QObject(parent)
    , m_trust(trust)
    , m_consent(consent)
    , m_bridge(bridge)
    , m_entries(entries)
    , m_accessibility(trust.isTrusted())
{ }

void Permissions::setAccessibility(bool trusted)
{
    if (trusted == m_accessibility)
        return;
    // Stored before the signal, so a slot that calls accessibility() sees the new value.
    m_accessibility = trusted;
    emit accessibilityChanged(trusted);
}

QString Permissions::accessibilityReason() const
{
    return m_trust.reason();
}

void Permissions::refreshAccessibility()
{
    setAccessibility(m_trust.isTrusted());
}

void Permissions::requestAccessibility()
{
    // Read once, so the page request and the published value rest on the same answer.
    const bool trusted = m_trust.isTrusted();
    if (!trusted)
        openAccessibilitySettings();
    setAccessibility(trusted);
}

QList<Permissions::BrowserInfo> Permissions::listBrowsers() const
{
    QStringList ids = BrowserTables::scripts().keys();
    // The ids are plain ASCII, where UTF-16 order is code point order.
    std::sort(ids.begin(), ids.end());
    QList<BrowserInfo> list;
    for (const QString &id : std::as_const(ids)) {
        const auto entry = m_entries.entry(id);
        // A known browser without a desktop entry is left out of the list.
        if (!entry)
            continue;
        BrowserInfo info;
        info.id = id;
        info.name = entry->name;
        // Removes the text wherever it occurs in the name, not just at the end.
        info.name.remove(QStringLiteral(".app"), Qt::CaseSensitive);
        info.path = entry->path;
        info.status = m_consent.status(id, m_bridge);
        info.needsRestart = info.status == Automation::allowed && m_bridge.needsRestart(id);
        list.append(info);
    }
    return list;
}

void Permissions::refreshBrowsers()
{
    // The statuses are taken now, not at delivery, so a consent change in between shows only after
    // another refresh.
    QList<BrowserInfo> list = listBrowsers();
    // Dropped with the object; two refreshes arrive in order, the later one last.
    QTimer::singleShot(0, this, [this, list = std::move(list)] {
        m_browsers = list;
        emit browsersChanged();
    });
}

void Permissions::requestBrowser(const QString &id)
{
    answered(id, true);
}

void Permissions::refuseBrowser(const QString &id)
{
    answered(id, false);
}

void Permissions::answered(const QString &id, bool allowed)
{
    // Only a browser Zy could ever read has anything to answer; any other id still refreshes.
    if (BrowserTables::isScriptable(id)) {
        // Recorded before reading is switched on, so the answer is kept even if that fails. A
        // refusal does not switch reading off.
        m_consent.setConsent(id, allowed);
        // A failure shows where the browser is read: the model asks the bridge again there.
        if (allowed)
            switchReadingOn();
    }
    QTimer::singleShot(0, this, [this] {
        // This queues a second timer, so onBrowserConsentChange runs before the new list is stored
        // and browsersChanged() is emitted.
        refreshBrowsers();
        if (onBrowserConsentChange)
            onBrowserConsentChange();
    });
}

bool Permissions::readingEnabled() const
{
    return m_bridge.readingEnabled();
}

bool Permissions::switchReadingOn()
{
    return m_bridge.readingEnabled() || m_bridge.enableReading();
}

bool Permissions::restoreReading()
{
    // With no browser allowed this is true at once and the bridge is not touched.
    return !m_consent.anyAllowed() || switchReadingOn();
}

void Permissions::openAccessibilitySettings()
{
    emit settingsPageRequested(QString::fromLatin1(accessibilityPage));
}

void Permissions::openAutomationSettings()
{
    emit settingsPageRequested(QString::fromLatin1(automationPage));
}
