/*
 * Carries out cleanup plans against fake windows and a fake browser bridge, then checks what was
 * touched and which line reports it. init() builds a chain from temporary storage up to the tab
 * reader and a fixed set of windows, and cleanup() takes it down, so no row sees the effects of
 * another. Application plans go to the fake app control and tab plans through the BrowserReader,
 * and the tests also check that the other side stayed untouched. An absent line means that nothing
 * was done.
 */
#include "platform/fake/FakeAppControl.h"
#include "platform/fake/FakeBrowserBridge.h"
#include "platform/linux/BrowserBridgeLinux.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserReader.h"
#include "sensing/CleanupPlan.h"
#include "storage/SettingsStore.h"

#include "TestSupport.h"

#include <QTest>

#include <memory>

namespace {

const QString chrome = QStringLiteral("google-chrome");
constexpr qint32 ownPid = 900;

// The same text goes into all the fields that could identify an application, so a window is
// recognised whichever of them is consulted. With acceptsDelete false the window cannot be asked
// to close.
ControlledWindow appWindow(quint64 id, qint32 pid, const QString &appId, bool acceptsDelete = true)
{
    ControlledWindow window;
    window.windowId = id;
    window.pid = pid;
    window.appId = appId;
    window.wmInstance = appId;
    window.wmClass = appId;
    window.executable = appId;
    window.acceptsDelete = acceptsDelete;
    return window;
}

} // namespace

// Carrying out the cleanup of "Back to work": what is hidden, closed or left alone, and the one
// line that tells what was done.
class TestCleanupPlanExecute : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each test function and also around each data row.
    void init();
    void cleanup();

    void applications_data();
    void applications();
    void planMadeFromTheSnapshotActsOnThatApplication();
    void closeTab_data();
    void closeTab();
    void withoutATabReaderNoTabIsClosed();
    void nothingDoesNothing();

private:
    // Declared in the order in which they depend on each other, from the storage folder up to the
    // reader, with the app control standing apart.
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<BrowserConsent> m_consent;
    std::unique_ptr<FakeBrowserBridge> m_bridge;
    std::unique_ptr<BrowserReader> m_reader;
    std::unique_ptr<FakeAppControl> m_apps;
};

void TestCleanupPlanExecute::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    // The settings file lies inside the scoped folder, so consent given in a test does not reach
    // the user's own settings.
    m_defaults = std::make_unique<UserDefaults>(m_storage->configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
    m_consent = std::make_unique<BrowserConsent>(*m_settings);
    m_bridge = std::make_unique<FakeBrowserBridge>();
    m_reader = std::make_unique<BrowserReader>(*m_bridge, *m_consent);
    m_apps = std::make_unique<FakeAppControl>();
    // Must equal the pid of the "zy-dev" window below; the row "Zy itself" needs it to be
    // recognised as the running program.
    m_apps->ownPid = ownPid;
    // Mail with two windows, a chat that cannot be asked to close, and the file manager.
    m_apps->windows = { appWindow(11, 40, QStringLiteral("mail")), appWindow(12, 40, QStringLiteral("mail")),
        appWindow(21, 50, QStringLiteral("chat"), false), appWindow(31, 60, QStringLiteral("org.gnome.Nautilus")),
        appWindow(41, ownPid, QStringLiteral("zy-dev")), appWindow(51, 70, QString()) };
}

// Reverse order of init(): the reader was given the bridge and the consent, the consent the
// settings, and so on, so no object outlives one it was built on.
void TestCleanupPlanExecute::cleanup()
{
    m_apps.reset();
    m_reader.reset();
    m_bridge.reset();
    m_consent.reset();
    m_settings.reset();
    m_defaults.reset();
    m_storage.reset();
}

void TestCleanupPlanExecute::applications_data()
{
    QTest::addColumn<bool>("quit");
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("line"); // empty: absent
    QTest::addColumn<QList<quint64>>("touched");

    // Both windows of pid 40 are expected, as a plan concerns the whole application and not just
    // its front window.
    const QList<quint64> mail { 11, 12 };
    const QList<quint64> none;
    QTest::newRow("hide") << false << 40 << "mail"
                          << "Mail"
                          << "Hid Mail" << mail;
    QTest::newRow("quit") << true << 40 << "mail"
                          << "Mail"
                          << "Quit Mail" << mail;
    QTest::newRow("nameless") << false << 40 << "mail" << QString() << "Hid it" << mail;
    QTest::newRow("the stand-in name") << true << 40 << "mail"
                                       << "Something"
                                       << "Quit it" << mail;
    // Window 51 has an empty app id, so its application is addressed by the id "pid.70", made from
    // its process number.
    QTest::newRow("known by its pid") << false << 70 << "pid.70"
                                      << "Tool"
                                      << "Hid Tool" << QList<quint64> { 51 };
    // No window belongs to pid 45. The id "mail" alone must not lead to the windows of pid 40.
    QTest::newRow("quit in the meantime") << false << 45 << "mail"
                                          << "Mail" << QString() << none;
    // Pid 50 now belongs to "chat". Process numbers get reused, so pid and app id must both match,
    // or the wrong application would be closed.
    QTest::newRow("pid now of another app") << true << 50 << "mail"
                                            << "Mail" << QString() << none;
    // Its one window does not accept a close request, so nothing is closed and no line claims
    // otherwise. Hiding needs no such consent, as the next row shows.
    QTest::newRow("cannot be asked to close") << true << 50 << "chat"
                                              << "Chat" << QString() << none;
    QTest::newRow("but can be hidden") << false << 50 << "chat"
                                       << "Chat"
                                       << "Hid Chat" << QList<quint64> { 21 };
    // The file manager is refused at execution too, in addition to the check made when a plan is
    // chosen.
    QTest::newRow("file manager") << false << 60 << "org.gnome.Nautilus"
                                  << "Files" << QString() << none;
    QTest::newRow("Zy itself") << true << ownPid << "zy-dev"
                               << "Zy" << QString() << none;
    // The pid matches, but without an app id there is nothing to confirm it against, so the plan
    // does nothing.
    QTest::newRow("no app id") << false << 40 << QString() << "Mail" << QString() << none;
}

void TestCleanupPlanExecute::applications()
{
    QFETCH(bool, quit);
    QFETCH(int, pid);
    QFETCH(QString, appId);
    QFETCH(QString, appName);
    QFETCH(QString, line);
    QFETCH(QList<quint64>, touched);

    const CleanupPlan plan
        = quit ? CleanupPlan::quitApp(pid, appId, appName) : CleanupPlan::hideApp(pid, appId, appName);
    QCOMPARE(plan.execute(*m_reader, *m_apps), line.isEmpty() ? std::nullopt : std::optional<QString>(line));
    // The list is compared in full, so an extra, missing or repeated window id fails the row.
    QCOMPARE(quit ? m_apps->closed : m_apps->hidden, touched);
    // The opposite action must not have happened: hiding may not close a window, and quitting may
    // not hide one first.
    QVERIFY((quit ? m_apps->hidden : m_apps->closed).isEmpty());
    QVERIFY(m_bridge->closed.isEmpty());
}

void TestCleanupPlanExecute::planMadeFromTheSnapshotActsOnThatApplication()
{
    ActivitySnapshot mail;
    mail.bundleID = QStringLiteral("mail");
    mail.appName = QStringLiteral("Mail");
    mail.pid = 40;
    const Relevance flagged = Relevance::distracting(QStringLiteral("Mail"), QStringLiteral("app:mail"));

    // The rows above fill in plans by hand; this one goes through make(), which has to carry over
    // bundleID as the app id and the name for the line.
    const CleanupPlan hide = CleanupPlan::make(DistractionCleanup::hide, mail, flagged, std::nullopt);
    QCOMPARE(hide.appId(), QStringLiteral("mail"));
    QCOMPARE(hide.execute(*m_reader, *m_apps), QStringLiteral("Hid Mail"));
    QCOMPARE(m_apps->hidden, (QList<quint64> { 11, 12 }));

    const CleanupPlan quit = CleanupPlan::make(DistractionCleanup::quit, mail, flagged, std::nullopt);
    QCOMPARE(quit.execute(*m_reader, *m_apps), QStringLiteral("Quit Mail"));
    // The quit plan still reaches windows 11 and 12 after they were hidden by the first plan.
    QCOMPARE(m_apps->closed, (QList<quint64> { 11, 12 }));
}

void TestCleanupPlanExecute::closeTab_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("frontTab");
    QTest::addColumn<QString>("domainRule");
    QTest::addColumn<QString>("line"); // empty: absent

    QTest::newRow("on the site") << true << "https://www.youtube.com/watch?v=1"
                                 << "youtube.com"
                                 << "Closed the YouTube tab";
    QTest::newRow("on a sub-host") << true << "https://old.reddit.com/r/all"
                                   << "reddit.com"
                                   << "Closed the Reddit tab";
    // A site without a display name is reported by its host.
    QTest::newRow("unknown site") << true << "https://news.example.org/"
                                  << "news.example.org"
                                  << "Closed the news.example.org tab";
    // The plan was made for YouTube, but the front tab has changed since. Closing it would lose a
    // page that was never flagged.
    QTest::newRow("moved on to another site") << true << "https://docs.example.com/"
                                              << "youtube.com" << QString();
    // The tab matches the rule, so the missing consent is what keeps it open.
    QTest::newRow("not allowed") << false << "https://www.youtube.com/watch?v=1"
                                 << "youtube.com" << QString();
}

void TestCleanupPlanExecute::closeTab()
{
    QFETCH(bool, allowed);
    QFETCH(QString, frontTab);
    QFETCH(QString, domainRule);
    QFETCH(QString, line);

    if (allowed)
        m_consent->setConsent(chrome, true);
    // The tab is opened even in the row without consent, so that the refusal cannot be put down to
    // a missing tab.
    m_bridge->open(chrome, frontTab);
    const CleanupPlan plan = CleanupPlan::closeTab(chrome, domainRule);
    QCOMPARE(plan.execute(*m_reader, *m_apps), line.isEmpty() ? std::nullopt : std::optional<QString>(line));
    // Exactly one close request for this browser is expected, or none when no line is reported.
    QCOMPARE(m_bridge->closed, line.isEmpty() ? QStringList() : QStringList { chrome });
    // A tab is closed, never the browser.
    QVERIFY(m_apps->hidden.isEmpty() && m_apps->closed.isEmpty());
}

void TestCleanupPlanExecute::withoutATabReaderNoTabIsClosed()
{
    // Until the desktop's bridge can reach into tabs, every browser is title-only.
    m_consent->setConsent(chrome, true);
    // Uses the desktop bridge in place of the fake one. Consent is already given, so the absent
    // result comes from the bridge and not from a refusal.
    BrowserBridgeLinux bridge;
    BrowserReader reader(bridge, *m_consent);
    QCOMPARE(CleanupPlan::closeTab(chrome, QStringLiteral("youtube.com")).execute(reader, *m_apps), std::nullopt);

    // The same case with the fake: consent is given and the tab is on the site, which leaves the
    // missing tab access as the reason.
    m_bridge->readsTabs = false;
    m_bridge->open(chrome, QStringLiteral("https://www.youtube.com/"));
    QCOMPARE(CleanupPlan::closeTab(chrome, QStringLiteral("youtube.com")).execute(*m_reader, *m_apps), std::nullopt);
    QVERIFY(m_bridge->closed.isEmpty());
}

void TestCleanupPlanExecute::nothingDoesNothing()
{
    QCOMPARE(CleanupPlan::nothing().execute(*m_reader, *m_apps), std::nullopt);
    // Looks at all three places where an effect could be recorded, since an absent line alone
    // would not rule out a silent action.
    QVERIFY(m_apps->hidden.isEmpty() && m_apps->closed.isEmpty() && m_bridge->closed.isEmpty());
}

QTEST_GUILESS_MAIN(TestCleanupPlanExecute)
#include "TestCleanupPlanExecute.moc"
