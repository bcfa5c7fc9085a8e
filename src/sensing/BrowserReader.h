#pragma once

#include "storage/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <optional>

class BrowserBridge;
class BrowserConsent;

// Finds out which site the user has in front in a scriptable browser, and closes that tab when
// "Back to work" asks for it. Nothing is read from a browser the user has not allowed, and a
// browser the bridge cannot read is left to its window title. Main thread only.
class BrowserReader
{
public:
    // One automation status and when it was obtained.
    struct ConsentEntry
    {
        qint32 status = 0;
        QDateTime at;
    };
    using ConsentCache = QHash<QString, ConsentEntry>;

    // The last host handed out, with the window title it was read for.
    struct Last
    {
        QString bundleID;
        qint32 pid = 0;
        std::optional<QString> title;
        std::optional<QString> domain;
        QDateTime at;
    };

    // A read for an unchanged window is reused this long, in milliseconds.
    static constexpr qint64 reuseMs = 3000;
    // A status other than allowed is asked for again after this long, in milliseconds.
    static constexpr qint64 recheckMs = 15000;

    BrowserReader(BrowserBridge &bridge, const BrowserConsent &consent, const Clock &clock = Clock::system());

    // The host of the browser's front tab, lower case without "www."; nothing for a browser
    // that is not scriptable, cannot be read, is not allowed or shows no address. `pid` is the
    // process of the front window (0 when unknown).
    std::optional<QString> domain(const QString &bundleID, const std::optional<QString> &title, qint32 pid = 0);

    // The browser's automation status: 0 allowed, -1743 refused, -1744 not asked yet, -600 not
    // running. An allowed status is kept until the cache is emptied; any other for 15 seconds.
    qint32 consent(const QString &bundleID);

    // Closes the front tab when it still shows `ifOn` or one of its sub-hosts; true when a tab
    // was closed.
    bool closeFrontTab(const QString &bundleID, const QString &ifOn);

    // Whether domain() can ever give a host for this browser: scriptable, and the bridge can
    // read it.
    bool canRead(const QString &bundleID) const;

    // Replaced or emptied from outside after the user answered a consent request, so the new
    // answer counts at once.
    const ConsentCache &consentCache() const { return m_consentCache; }
    void setConsentCache(const ConsentCache &cache) { m_consentCache = cache; }
    void clearConsentCache() { m_consentCache.clear(); }

    const std::optional<Last> &last() const { return m_last; }

private:
    std::optional<QString> fetchDomain(const QString &bundleID, qint32 pid);

    BrowserBridge &m_bridge;
    const BrowserConsent &m_consent;
    const Clock &m_clock;
    ConsentCache m_consentCache;
    std::optional<Last> m_last;
};
