/*
 * Checks which cleanup is chosen for a distraction: nothing, hiding or quitting the application,
 * or closing a browser tab. make_data() lists mode, front snapshot, judgement key and protected
 * process, and make() rebuilds the real argument types from them before calling
 * CleanupPlan::make() and comparing every part of the plan. Plans are only decided here and never
 * carried out. The last test covers an absent snapshot and makes sure that plan equality can tell
 * plans apart.
 */
#include "sensing/BrowserTables.h"
#include "sensing/CleanupPlan.h"
#include "MetaTypes.h"

#include <QTest>

class TestCleanupPlan : public QObject
{
    Q_OBJECT

private slots:
    void make_data();
    void make();
    void absentSnapshotGivesNothing();
};

namespace {

// The browser flag follows from the id, as it decides between closing a tab and acting on the
// application. Without a host the domain stays at its default.
ActivitySnapshot front(const char *id, qint32 pid, const char *host = nullptr)
{
    ActivitySnapshot snapshot;
    snapshot.bundleID = QString::fromUtf8(id);
    snapshot.appName = snapshot.bundleID;
    snapshot.pid = pid;
    snapshot.isBrowser = BrowserTables::isBrowser(snapshot.bundleID);
    if (host)
        snapshot.domain = QString::fromUtf8(host);
    return snapshot;
}

// The label is a fixed filler, since the checks here turn on the key.
Relevance flagged(const char *key)
{
    return Relevance::distracting(QStringLiteral("Label"), QString::fromUtf8(key));
}

} // namespace

void TestCleanupPlan::make_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<ActivitySnapshot>("snapshot");
    QTest::addColumn<QString>("key"); // empty: the judgement was not a distraction
    QTest::addColumn<int>("protectedPID"); // 0: no restore point
    QTest::addColumn<QString>("plan");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("bundleID");
    QTest::addColumn<QString>("domainRule");

    const QString none;
    const ActivitySnapshot discord = front("discord", 77);
    // The host is a sub-host on purpose: the expected domain rule is "reddit.com", taken from the
    // key and not from "old.reddit.com".
    const ActivitySnapshot chromeOnReddit = front("google-chrome", 50, "old.reddit.com");

    QTest::newRow("mode none") << "none" << discord << "app:discord" << 0 << "nothing" << 0 << none << none;
    // An application plan carries the pid and leaves the browser id and domain rule empty; the tab
    // rows below expect the reverse, with pid 0.
    QTest::newRow("hide the flagged app") << "hide" << discord << "app:discord" << 0 << "hideApp" << 77 << none << none;
    // A restore point in another process, 12 against 77, does not hold the plan back. The row with
    // 77 on both sides does, because it would quit the very application the user returns to.
    QTest::newRow("quit the flagged app")
        << "quit" << discord << "app:discord" << 12 << "quitApp" << 77 << none << none;
    QTest::newRow("not a distraction") << "quit" << discord << QString() << 0 << "nothing" << 0 << none << none;
    QTest::newRow("the app the user goes back to")
        << "quit" << discord << "app:discord" << 77 << "nothing" << 0 << none << none;
    QTest::newRow("the Finder") << "quit" << front("com.apple.finder", 3) << "app:com.apple.finder" << 0 << "nothing"
                                << 0 << none << none;
    // File managers are left alone even when merely hiding is asked for.
    QTest::newRow("a file manager") << "hide" << front("org.gnome.Nautilus", 3) << "app:org.gnome.Nautilus" << 0
                                    << "nothing" << 0 << none << none;
    // The judgement names slack while discord is in front, so it does not belong to this snapshot
    // and must not hit the wrong application.
    QTest::newRow("key of another app") << "hide" << discord << "app:slack" << 0 << "nothing" << 0 << none << none;
    // The key has neither an "app:" nor a "domain:" prefix, so it names no target.
    QTest::newRow("allowed-window wildcard") << "hide" << discord << "*" << 0 << "nothing" << 0 << none << none;

    QTest::newRow("hide closes a site's tab")
        << "hide" << chromeOnReddit << "domain:reddit.com" << 0 << "closeTab" << 0 << "google-chrome"
        << "reddit.com";
    // The protected pid 50 is the browser's own, yet the tab is still closed: the browser keeps
    // running, so the user can go back to it.
    QTest::newRow("quit closes it too") << "quit" << chromeOnReddit << "domain:reddit.com" << 50 << "closeTab" << 0
                                        << "google-chrome"
                                        << "reddit.com";
    // No host is set in this snapshot. The rule comes from the key, so a site guessed from a title
    // can be closed too.
    QTest::newRow("Firefox") << "hide" << front("firefox-esr", 60) << "domain:reddit.com" << 0 << "closeTab" << 0
                             << "firefox-esr"
                             << "reddit.com";
    // The same judgement gives nothing here, because this browser offers no way to reach a single
    // tab, and hiding or quitting all of it would go too far.
    QTest::newRow("title-only browser") << "quit" << front("app.zen-browser.zen", 60) << "domain:reddit.com" << 0
                                        << "nothing" << 0 << none << none;
    // The snapshot has a matching host, but "code" is not a browser and has no tab to close.
    QTest::newRow("site flagged in no browser")
        << "hide" << front("code", 61, "reddit.com") << "domain:reddit.com" << 0 << "nothing" << 0 << none << none;
}

void TestCleanupPlan::make()
{
    QFETCH(QString, mode);
    QFETCH(ActivitySnapshot, snapshot);
    QFETCH(QString, key);
    QFETCH(int, protectedPID);
    QFETCH(QString, plan);
    QFETCH(int, pid);
    QFETCH(QString, bundleID);
    QFETCH(QString, domainRule);

    // Parsing can fail, so a misspelt mode stops the row here and not at the dereference below.
    const auto cleanup = fromString<DistractionCleanup>(mode);
    QVERIFY(cleanup);
    // An empty key stands for a judgement without a distraction, which is built as a relevant
    // verdict.
    const Relevance relevance
        = key.isEmpty() ? Relevance::relevant() : Relevance::distracting(QStringLiteral("L"), key);
    // Zero means that there is no restore point. It has to become an absent value, or the plan
    // would be compared against a process 0.
    const std::optional<qint32> restorePID = protectedPID ? std::optional<qint32>(protectedPID) : std::nullopt;

    const CleanupPlan result = CleanupPlan::make(*cleanup, snapshot, relevance, restorePID);
    QCOMPARE(toString(result.kind()), plan);
    QCOMPARE(result.pid(), pid);
    QCOMPARE(result.bundleID(), bundleID);
    QCOMPARE(result.domainRule(), domainRule);
}

void TestCleanupPlan::absentSnapshotGivesNothing()
{
    QVERIFY(CleanupPlan::make(DistractionCleanup::hide, std::nullopt, flagged("app:discord"), std::nullopt)
        == CleanupPlan::nothing());
    // Here a snapshot exists but the verdict is neutral, which the rows above do not cover: their
    // undistracted case is relevant.
    QVERIFY(CleanupPlan::make(DistractionCleanup::hide, front("discord", 1), Relevance::neutral(), std::nullopt)
        == CleanupPlan::nothing());
    // Same pid but different kind, then same browser but different rule. An equality that ignored
    // either would let the comparisons above pass for the wrong plan.
    QVERIFY(!(CleanupPlan::hideApp(1) == CleanupPlan::quitApp(1)));
    QVERIFY(!(CleanupPlan::closeTab(QStringLiteral("a"), QStringLiteral("x.com"))
        == CleanupPlan::closeTab(QStringLiteral("a"), QStringLiteral("y.com"))));
}

QTEST_GUILESS_MAIN(TestCleanupPlan)
#include "TestCleanupPlan.moc"
