#pragma once

#include "sensing/ActivitySnapshot.h"
#include "sensing/ModeTypes.h"
#include "sensing/Relevance.h"

#include <QSet>
#include <QString>
#include <QtGlobal>

#include <optional>

class AppControl;
class BrowserReader;

// What "Back to work" does with the distraction before it returns the user to their work: hide
// or quit the distracting application, close the distracting tab, or nothing.
class CleanupPlan
{
public:
    enum class Kind { hideApp, quitApp, closeTab, nothing };

    // `appId` and `appName` say which application the pid belonged to when the plan was made:
    // only that application's windows are touched, so a pid reused since by another program
    // matches nothing.
    static CleanupPlan hideApp(qint32 pid, QString appId = {}, QString appName = {});
    static CleanupPlan quitApp(qint32 pid, QString appId = {}, QString appName = {});
    // Close the front tab of this browser if it is still on this host (or one of its sub-hosts).
    static CleanupPlan closeTab(QString bundleID, QString domainRule);
    static CleanupPlan nothing();

    // The plan for the flagged context. A site is closed as a tab whichever of hide and quit is
    // chosen, and only in a browser whose tab can be read; an application is hidden or quit
    // only when the verdict names that very application, and never when it is the one the user
    // goes back to or the desktop's file manager.
    static CleanupPlan make(DistractionCleanup mode, const std::optional<ActivitySnapshot> &snapshot,
        const Relevance &relevance, std::optional<qint32> protectedPID);

    // Carries the plan out and says what was done in one line ("Hid Mail", "Quit it", "Closed
    // the YouTube tab"); absent when nothing was done: the application is gone, refused or
    // protected, or the tab is no longer on the site or cannot be closed.
    std::optional<QString> execute(BrowserReader &browser, AppControl &apps) const;

    // Applications that are never hidden or quit: the file managers, which often draw the
    // desktop itself.
    static const QSet<QString> &protectedApps();

    Kind kind() const { return m_kind; }
    // Set for hideApp and quitApp.
    qint32 pid() const { return m_pid; }
    // Set for hideApp and quitApp from the flagged snapshot.
    const QString &appId() const { return m_appId; }
    const QString &appName() const { return m_appName; }
    // Set for closeTab: the browser, and the bare host of the flagged site's key.
    const QString &bundleID() const { return m_bundleID; }
    const QString &domainRule() const { return m_domainRule; }

    bool operator==(const CleanupPlan &) const = default;

private:
    CleanupPlan() = default;

    Kind m_kind = Kind::nothing;
    qint32 m_pid = 0;
    QString m_appId;
    QString m_appName;
    QString m_bundleID;
    QString m_domainRule;
};

template <> struct EnumNames<CleanupPlan::Kind>
{
    static constexpr std::array names { "hideApp", "quitApp", "closeTab", "nothing" };
};
