/*
 * Turns a distracting verdict into a single cleanup action and later carries it out. make() only
 * decides: it copies the ids it needs out of the snapshot and the verdict into a plan, or falls
 * back to the empty plan. execute() then passes those stored ids to the browser reader or to app
 * control, and words a sentence only when the call reports success.
 */
#include "sensing/CleanupPlan.h"

#include "platform/AppControl.h"
#include "sensing/ActivityWatcher.h"
#include "sensing/BrowserReader.h"
#include "sensing/BrowserTables.h"
#include "sensing/Domains.h"

CleanupPlan CleanupPlan::hideApp(qint32 pid, QString appId, QString appName)
{
    CleanupPlan plan;
    plan.m_kind = Kind::hideApp;
    plan.m_pid = pid;
    plan.m_appId = std::move(appId);
    plan.m_appName = std::move(appName);
    return plan;
}

CleanupPlan CleanupPlan::quitApp(qint32 pid, QString appId, QString appName)
{
    CleanupPlan plan;
    plan.m_kind = Kind::quitApp;
    plan.m_pid = pid;
    plan.m_appId = std::move(appId);
    plan.m_appName = std::move(appName);
    return plan;
}

CleanupPlan CleanupPlan::closeTab(QString bundleID, QString domainRule)
{
    CleanupPlan plan;
    plan.m_kind = Kind::closeTab;
    plan.m_bundleID = std::move(bundleID);
    plan.m_domainRule = std::move(domainRule);
    return plan;
}

CleanupPlan CleanupPlan::nothing()
{
    return CleanupPlan();
}

// Ids are compared exactly, case included, with the snapshot's bundleID. The set is built on the
// first call and shared afterwards, so the returned reference stays valid.
const QSet<QString> &CleanupPlan::protectedApps()
{
    static const QSet<QString> ids {
        QStringLiteral("com.apple.finder"),
        QStringLiteral("org.gnome.Nautilus"),
        QStringLiteral("nautilus"),
        QStringLiteral("org.kde.dolphin"),
        QStringLiteral("nemo"),
        QStringLiteral("caja"),
        QStringLiteral("thunar"),
        QStringLiteral("pcmanfm"),
        QStringLiteral("pcmanfm-qt"),
    };
    return ids;
}

CleanupPlan CleanupPlan::make(DistractionCleanup mode, const std::optional<ActivitySnapshot> &snapshot,
    const Relevance &relevance, std::optional<qint32> protectedPID)
{
    // This check has to come first: everything below dereferences the snapshot without asking
    // again.
    if (mode == DistractionCleanup::none || !snapshot || !relevance.isDistracting())
        return nothing();

    const QString &key = relevance.key();
    const QLatin1String domainPrefix("domain:");
    // The mode no longer matters for a site, so hide and quit give the same plan. The key
    // "domain:reddit.com" leaves "reddit.com" as the rule, which is the list's host and not
    // necessarily the exact host in the tab.
    if (key.startsWith(domainPrefix)) {
        // A title-only browser cannot close just the tab, and closing the whole browser would be
        // far more than asked.
        if (snapshot->isBrowser && BrowserTables::isScriptable(snapshot->bundleID))
            return closeTab(snapshot->bundleID, key.mid(domainPrefix.size()));
        return nothing();
    }

    // A key with neither prefix also ends here, as does one that names a different application
    // than the snapshot.
    if (key != QStringLiteral("app:") + snapshot->bundleID)
        return nothing();
    if (protectedPID && *protectedPID == snapshot->pid)
        return nothing();
    if (protectedApps().contains(snapshot->bundleID))
        return nothing();
    // The mode none was turned away at the top, so whatever is not quit hides.
    return mode == DistractionCleanup::quit ? quitApp(snapshot->pid, snapshot->bundleID, snapshot->appName)
                                            : hideApp(snapshot->pid, snapshot->bundleID, snapshot->appName);
}

std::optional<QString> CleanupPlan::execute(BrowserReader &browser, AppControl &apps) const
{
    // The watcher's stand-in for a nameless application reads badly in a sentence.
    const QString name
        = m_appName.isEmpty() || m_appName == ActivityWatcher::unnamedApp() ? QStringLiteral("it") : m_appName;
    switch (m_kind) {
    case Kind::hideApp:
        // App control finds no window when the process is gone, belongs to another
        // application by now, or is one that is never touched.
        if (m_appId.isEmpty() || !apps.hide(m_appId, m_pid))
            return std::nullopt;
        return QStringLiteral("Hid ") + name;
    case Kind::quitApp:
        // An empty id, the default of the factory, refuses before app control is called, because a
        // pid alone does not prove which application it belongs to.
        if (m_appId.isEmpty() || !apps.closePolitely(m_appId, m_pid))
            return std::nullopt;
        return QStringLiteral("Quit ") + name;
    case Kind::closeTab:
        if (!browser.closeFrontTab(m_bundleID, m_domainRule))
            return std::nullopt;
        return QStringLiteral("Closed the ") + Domains::prettyName(m_domainRule) + QStringLiteral(" tab");
    case Kind::nothing:
        break;
    }
    return std::nullopt;
}
