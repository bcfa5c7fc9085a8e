#include "sensing/CleanupPlan.h"

#include "sensing/BrowserTables.h"

CleanupPlan CleanupPlan::hideApp(qint32 pid)
{
    CleanupPlan plan;
    plan.m_kind = Kind::hideApp;
    plan.m_pid = pid;
    return plan;
}

CleanupPlan CleanupPlan::quitApp(qint32 pid)
{
    CleanupPlan plan;
    plan.m_kind = Kind::quitApp;
    plan.m_pid = pid;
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
    if (mode == DistractionCleanup::none || !snapshot || !relevance.isDistracting())
        return nothing();

    const QString &key = relevance.key();
    const QLatin1String domainPrefix("domain:");
    if (key.startsWith(domainPrefix)) {
        // A title-only browser cannot close just the tab, and closing the whole browser would be
        // far more than asked.
        if (snapshot->isBrowser && BrowserTables::isScriptable(snapshot->bundleID))
            return closeTab(snapshot->bundleID, key.mid(domainPrefix.size()));
        return nothing();
    }

    if (key != QStringLiteral("app:") + snapshot->bundleID)
        return nothing();
    if (protectedPID && *protectedPID == snapshot->pid)
        return nothing();
    if (protectedApps().contains(snapshot->bundleID))
        return nothing();
    return mode == DistractionCleanup::quit ? quitApp(snapshot->pid) : hideApp(snapshot->pid);
}
