/*
 * Checks how Permissions reports and changes two things: whether the installed browsers may be
 * read, and whether accessibility is trusted. The browser bridge and the trust are fakes with
 * fields that a test sets and counters that it reads, while consent, settings and desktop entries
 * are the classes the program uses, working under a storage root made afresh for each test. A test
 * first writes desktop entries and sets the fakes, then calls make(), then acts on the object.
 * Browser answers arrive through the event loop, so a test waits for browsersChanged before it
 * reads browsers(); the accessibility signals are counted straight after the call.
 */
#include "platform/DesktopEntries.h"
#include "platform/Platform.h"
#include "platform/fake/FakeBrowserBridge.h"
#include "platform/fake/FakeTrust.h"
#include "platform/linux/LinuxSession.h"
#include "sensing/Automation.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserReader.h"
#include "sensing/Permissions.h"
#include "storage/SettingsStore.h"

#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestPermissions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listArrivesLaterAndEmptyWithoutBrowsers();
    void installedBrowsersByIdWithTheirStatus();
    void allowingABrowser();
    // Qt Test pairs slots by name: a slot ending in _data fills the table for the slot of the same
    // name without the ending, so both must be renamed together.
    void answeringABrowser_data();
    void answeringABrowser();
    void readingIsRestoredForAnAllowedBrowser_data();
    void readingIsRestoredForAnAllowedBrowser();
    void consentRequestForSomethingElseStillRefreshes();
    void requestAccessibility_data();
    void requestAccessibility();
    void accessibilityIsAnnouncedOnlyOnAChange();
    void settingsPagesAreAskedFor();
    void waylandIsNeverTrusted();

private:
    void install(const QString &id, const QByteArray &name);
    // This exact string is also expected back as BrowserInfo::path, so install() and the expected
    // rows have to build it through the same helper.
    QString entryPath(const QString &id) const
    {
        return m_storage->root() + QStringLiteral("/data/applications/") + id + QStringLiteral(".desktop");
    }
    // The entries the test wrote are read before the list is made, however long a loaded
    // machine takes: a lookup waits only a moment for the reader.
    std::unique_ptr<Permissions> make(Trust &trust)
    {
        m_entries->rescan();
        // A timeout only prints a warning, because QVERIFY by default leaves its function with a
        // bare return, which does not fit one that returns a pointer. The test then goes on and
        // fails at its own comparisons if the entries matter to it.
        if (!m_entries->waitUntilRead(20000))
            qWarning("the applications folders were not read in 20 s");
        // The object works on the fixture's own members: a later change to m_trust->trusted shows
        // up in it. It must therefore be destroyed before cleanup() resets them, which holds as
        // long as tests keep it in a local variable.
        return std::make_unique<Permissions>(trust, *m_consent, *m_bridge, *m_entries);
    }

    // Declared in the order of dependence, each object being built from earlier ones. C++ destroys
    // members in reverse order, so even without cleanup() no object outlives what it was built on.
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<BrowserConsent> m_consent;
    std::unique_ptr<FakeBrowserBridge> m_bridge;
    std::unique_ptr<DesktopEntries> m_entries;
    std::unique_ptr<FakeTrust> m_trust;
};

// Qt Test calls this before each test slot and again for each row of a data table, so stored
// answers, counters and entries do not leak from one row to the next.
void TestPermissions::init()
{
    // The storage comes first because root() and configFolder() supply the paths used below.
    m_storage = std::make_unique<ScopedStorage>();
    // Only the entries a test writes are installed.
    qputenv("XDG_DATA_DIRS", (m_storage->root() + QStringLiteral("/system")).toUtf8());
    m_defaults = std::make_unique<UserDefaults>(m_storage->configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
    m_consent = std::make_unique<BrowserConsent>(*m_settings);
    m_bridge = std::make_unique<FakeBrowserBridge>();
    m_entries = std::make_unique<DesktopEntries>();
    m_trust = std::make_unique<FakeTrust>();
}

// Resets in the reverse order of init(), so that for instance m_consent is gone before the
// settings store it refers to, and the storage root goes last.
void TestPermissions::cleanup()
{
    m_trust.reset();
    m_entries.reset();
    m_bridge.reset();
    m_consent.reset();
    m_settings.reset();
    m_defaults.reset();
    m_storage.reset();
}

void TestPermissions::install(const QString &id, const QByteArray &name)
{
    QDir().mkpath(m_storage->root() + QStringLiteral("/data/applications"));
    QFile file(entryPath(id));
    // A failed QVERIFY marks the test as failed but returns from install() alone; the calling test
    // still runs on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The id serves both as the file name and as the command, while the name is what browsers()
    // reports after cleaning. For example, install("chromium", "Chromium.APP") writes
    // Name=Chromium.APP and Exec=chromium.
    file.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + id.toUtf8() + "\n");
    file.close();
    // Nothing waits for this rescan; make() starts another one and waits until the folders are
    // read.
    m_entries->rescan();
}

void TestPermissions::listArrivesLaterAndEmptyWithoutBrowsers()
{
    install(QStringLiteral("app.zen-browser.zen"), "Zen"); // title-only: nothing to allow
    install(QStringLiteral("code"), "Visual Studio Code");
    auto permissions = make(*m_trust);
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);

    permissions->refreshBrowsers();
    // A count of zero straight after the call shows that the signal is not emitted from inside
    // refreshBrowsers(), so callers cannot rely on a new list when it returns.
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait(1000));
    QVERIFY(permissions->browsers().isEmpty());

    // Replaced whole on every refresh, even when nothing changed.
    permissions->refreshBrowsers();
    QVERIFY(changed.wait(1000));
    QCOMPARE(changed.count(), 2);

    // A refresh still on its way when the object goes is dropped.
    permissions->refreshBrowsers();
    // The object is destroyed with a refresh pending, and processEvents() then delivers whatever
    // is left in the queue. An answer that still reached for the object would touch freed memory
    // here.
    permissions.reset();
    QCoreApplication::processEvents();
}

void TestPermissions::installedBrowsersByIdWithTheirStatus()
{
    install(QStringLiteral("google-chrome"), "Google Chrome");
    install(QStringLiteral("com.google.Chrome"), "Chrome.app Beta.app");
    install(QStringLiteral("chromium"), "Chromium.APP");
    install(QStringLiteral("brave-browser"), "Brave");
    // Three of the four browsers run. com.google.Chrome is left out on purpose, since it is given
    // a stored consent below and must still be reported as notRunning: the running check goes
    // before the remembered answer.
    m_bridge->running
        = { QStringLiteral("google-chrome"), QStringLiteral("chromium"), QStringLiteral("brave-browser") };
    m_consent->setConsent(QStringLiteral("chromium"), true);
    m_consent->setConsent(QStringLiteral("brave-browser"), false);
    m_consent->setConsent(QStringLiteral("com.google.Chrome"), true);

    auto permissions = make(*m_trust);
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);
    permissions->refreshBrowsers();
    QVERIFY(changed.wait(1000));

    // The rows are sorted by id, not by name: "Chrome Beta" would come before "Chromium.APP" by
    // name, yet chromium precedes com.google.Chrome. The names also show that ".app" is removed
    // wherever it stands but only in lower case, so "Chrome.app Beta.app" becomes "Chrome Beta"
    // and "Chromium.APP" stays.
    const QList<Permissions::BrowserInfo> expected {
        { QStringLiteral("brave-browser"), QStringLiteral("Brave"), entryPath(QStringLiteral("brave-browser")),
            Automation::denied },
        { QStringLiteral("chromium"), QStringLiteral("Chromium.APP"), entryPath(QStringLiteral("chromium")),
            Automation::allowed },
        { QStringLiteral("com.google.Chrome"), QStringLiteral("Chrome Beta"),
            entryPath(QStringLiteral("com.google.Chrome")), Automation::notRunning },
        { QStringLiteral("google-chrome"), QStringLiteral("Google Chrome"), entryPath(QStringLiteral("google-chrome")),
            Automation::notAsked },
    };
    // The sizes are compared first so that at(i) below stays within both lists.
    QCOMPARE(permissions->browsers().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Permissions::BrowserInfo &row = permissions->browsers().at(i);
        QCOMPARE(row.id, expected.at(i).id);
        QCOMPARE(row.name, expected.at(i).name);
        QCOMPARE(row.path, expected.at(i).path);
        QCOMPARE(row.status, expected.at(i).status);
    }
    // The check reads the browsers themselves, never a cached answer.
    QVERIFY(m_bridge->runningChecks.value(QStringLiteral("google-chrome")) >= 1);
}

void TestPermissions::allowingABrowser()
{
    const QString chrome = QStringLiteral("google-chrome");
    install(chrome, "Google Chrome");
    m_bridge->open(chrome, QStringLiteral("https://www.youtube.com/"));
    m_bridge->reading = false;
    // The reader is declared before the Permissions object whose callback captures it by
    // reference, so it is destroyed after that object.
    BrowserReader reader(*m_bridge, *m_consent);
    QCOMPARE(reader.consent(chrome), Automation::notAsked); // now cached for 15 seconds

    auto permissions = make(*m_trust);
    int calls = 0;
    // The reader keeps its own cached notAsked, which a new answer in m_consent does not reach.
    // Clearing the cache from this callback is what lets the domain() call below see the consent
    // at once.
    permissions->onBrowserConsentChange = [&] {
        ++calls;
        reader.clearConsentCache();
    };
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);
    permissions->requestBrowser(chrome);
    // The answer is stored before requestBrowser() returns; the callback and the new list follow
    // later.
    QCOMPARE(m_consent->remembered(chrome), Automation::allowed);
    // Reading is switched on for the session with the answer, before anyone reads.
    QCOMPARE(m_bridge->enables, 1);
    QVERIFY(permissions->readingEnabled());
    QCOMPARE(calls, 0); // later, from the event loop
    QVERIFY(changed.wait(1000));

    // By the time browsersChanged has arrived the callback has run exactly once, so whoever reacts
    // to the new list already has a cleared cache.
    QCOMPARE(calls, 1);
    QCOMPARE(permissions->browsers().size(), 1);
    QCOMPARE(permissions->browsers().constFirst().status, Automation::allowed);
    QVERIFY(!permissions->browsers().constFirst().needsRestart);
    // The next poll reads the tab without waiting for the cached refusal to run out.
    QCOMPARE(reader.domain(chrome, std::nullopt), QStringLiteral("youtube.com"));

    // Allowing again asks nothing more of the desktop while reading is on.
    permissions->requestBrowser(chrome);
    QVERIFY(changed.wait(1000));
    QCOMPARE(m_bridge->enables, 1);
}

void TestPermissions::answeringABrowser_data()
{
    QTest::addColumn<bool>("allow");
    QTest::addColumn<bool>("enableFails");
    QTest::addColumn<bool>("startedBefore"); // the browser runs from before reading was on
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("enables");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<bool>("needsRestart");

    QTest::newRow("allowed") << true << false << false << int(Automation::allowed) << 1 << true << false;
    QTest::newRow("allowed, started before") << true << false << true << int(Automation::allowed) << 1 << true << true;
    // The failed attempt still counts as one enable. The user's answer stays allowed although
    // reading is off, so consent and the state of the desktop are kept apart.
    QTest::newRow("allowed, reading stays off")
        << true << true << false << int(Automation::allowed) << 1 << false << false;
    QTest::newRow("refused") << false << false << false << int(Automation::denied) << 0 << false << false;
    // A refusal makes no attempt to switch reading on, and a restart is not asked for even when
    // the browser is marked as needing one.
    QTest::newRow("refused, started before")
        << false << false << true << int(Automation::denied) << 0 << false << false;
}

void TestPermissions::answeringABrowser()
{
    QFETCH(bool, allow);
    QFETCH(bool, enableFails);
    QFETCH(bool, startedBefore);
    QFETCH(int, status);
    QFETCH(int, enables);
    QFETCH(bool, reading);
    QFETCH(bool, needsRestart);

    const QString firefox = QStringLiteral("firefox-esr");
    install(firefox, "Firefox ESR");
    m_bridge->open(firefox, QStringLiteral("https://example.org/"));
    m_bridge->reading = false;
    m_bridge->enableFails = enableFails;
    if (startedBefore)
        m_bridge->restartNeeded.insert(firefox);

    auto permissions = make(*m_trust);
    int calls = 0;
    permissions->onBrowserConsentChange = [&] { ++calls; };
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);
    if (allow)
        permissions->requestBrowser(firefox);
    else
        permissions->refuseBrowser(firefox);
    QVERIFY(changed.wait(1000));

    QCOMPARE(calls, 1);
    // Wrapped in an optional because remembered() can also have no answer, which must not pass for
    // a status.
    QCOMPARE(m_consent->remembered(firefox), std::optional<qint32>(status));
    QCOMPARE(m_bridge->enables, enables);
    QCOMPARE(permissions->readingEnabled(), reading);
    QCOMPARE(permissions->browsers().size(), 1);
    QCOMPARE(permissions->browsers().constFirst().status, status);
    QCOMPARE(permissions->browsers().constFirst().needsRestart, needsRestart);
}

void TestPermissions::readingIsRestoredForAnAllowedBrowser_data()
{
    QTest::addColumn<QString>("answers"); // app id=0 (allowed) or -1743 (refused), comma separated
    QTest::addColumn<bool>("readingBefore");
    QTest::addColumn<bool>("enableFails");
    QTest::addColumn<int>("enables");
    QTest::addColumn<bool>("restored");

    // True means that nothing is left undone, so it is also the result when no stored answer calls
    // for reading. Only the last row, where switching on is tried and fails, expects false.
    QTest::newRow("nothing allowed") << "" << false << false << 0 << true;
    QTest::newRow("only refused") << "chromium=-1743" << false << false << 0 << true;
    // The stored 0 means allowed, but this browser's pages cannot be read, so its answer does not
    // switch reading on.
    QTest::newRow("a title-only browser") << "app.zen-browser.zen=0" << false << false << 0 << true;
    QTest::newRow("allowed, reading off") << "chromium=-1743,firefox=0" << false << false << 1 << true;
    QTest::newRow("allowed, reading on") << "firefox=0" << true << false << 0 << true;
    QTest::newRow("allowed under its reverse-DNS id") << "com.google.Chrome=0" << false << false << 1 << true;
    QTest::newRow("cannot be switched on") << "chromium=0" << false << true << 1 << false;
}

void TestPermissions::readingIsRestoredForAnAllowedBrowser()
{
    QFETCH(QString, answers);
    QFETCH(bool, readingBefore);
    QFETCH(bool, enableFails);
    QFETCH(int, enables);
    QFETCH(bool, restored);

    IntegerMap stored;
    // "chromium=-1743,firefox=0" becomes two entries, chromium with -1743 and firefox with 0.
    // Empty parts have to be skipped: one would be stored as an empty id with the number 0, which
    // means allowed.
    for (const QString &pair : answers.split(QLatin1Char(','), Qt::SkipEmptyParts))
        stored.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1).toLongLong());
    // Written straight into the settings, like answers left from an earlier run. No desktop entry
    // is installed in this test, so restoreReading() does not depend on the browser being found.
    m_settings->setBrowserConsent(stored);
    m_bridge->reading = readingBefore;
    m_bridge->enableFails = enableFails;

    auto permissions = make(*m_trust);
    QCOMPARE(permissions->restoreReading(), restored);
    QCOMPARE(m_bridge->enables, enables);
}

void TestPermissions::consentRequestForSomethingElseStillRefreshes()
{
    install(QStringLiteral("google-chrome"), "Google Chrome");
    auto permissions = make(*m_trust);
    int calls = 0;
    permissions->onBrowserConsentChange = [&] { ++calls; };
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);

    // A title-only browser, an application that is no browser and an empty id: none can be
    // consented to, yet each request must still lead to one callback and one refresh.
    for (const QString &id : { QStringLiteral("app.zen-browser.zen"), QStringLiteral("code"), QString() })
        permissions->requestBrowser(id);
    // Each request has its own signal, so the test polls until all three have come; a single
    // wait() could return after the first.
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(calls, 3);
    QVERIFY(m_settings->browserConsent().isEmpty());
    // The list holds the one installed browser, which the bridge does not report as running.
    QCOMPARE(permissions->browsers().constFirst().status, Automation::notRunning);
    // Nothing was allowed, so reading stays as it was.
    QCOMPARE(m_bridge->enables, 0);
}

// A change is announced when before and after differ, and the settings page is asked for when
// trust is missing after the check. The two are independent: "trust lost" does both, "already
// trusted" neither.
void TestPermissions::requestAccessibility_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<int>("announced");
    QTest::addColumn<int>("pagesAsked");
    QTest::newRow("already trusted") << true << true << 0 << 0;
    QTest::newRow("still not trusted") << false << false << 0 << 1;
    QTest::newRow("trusted meanwhile") << false << true << 1 << 0;
    QTest::newRow("trust lost") << true << false << 1 << 1;
}

void TestPermissions::requestAccessibility()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(int, announced);
    QFETCH(int, pagesAsked);

    m_trust->trusted = before;
    auto permissions = make(*m_trust);
    QCOMPARE(permissions->accessibility(), before);
    QSignalSpy changed(permissions.get(), &Permissions::accessibilityChanged);
    QSignalSpy pages(permissions.get(), &Permissions::settingsPageRequested);

    // The trust changes behind the object's back; requestAccessibility() has to ask again instead
    // of relying on the value it read when it was made.
    m_trust->trusted = after;
    permissions->requestAccessibility();
    QCOMPARE(permissions->accessibility(), after);
    QCOMPARE(changed.count(), announced);
    QCOMPARE(pages.count(), pagesAsked);
    // The guard is needed because constFirst() must not be called on an empty spy.
    if (pagesAsked)
        QCOMPARE(pages.constFirst().constFirst().toString(), QStringLiteral("accessibility"));
    // The reason is empty exactly when access is trusted.
    QCOMPARE(permissions->accessibilityReason().isEmpty(), after);
}

void TestPermissions::accessibilityIsAnnouncedOnlyOnAChange()
{
    auto permissions = make(*m_trust);
    QSignalSpy changed(permissions.get(), &Permissions::accessibilityChanged);
    permissions->setAccessibility(true);
    permissions->refreshAccessibility();
    QCOMPARE(changed.count(), 0);

    m_trust->trusted = false;
    permissions->refreshAccessibility();
    permissions->refreshAccessibility();
    // The given value is taken over without asking the trust, which still says false here. The
    // signals are therefore false from the first refresh, none from the second, and true from this
    // call.
    permissions->setAccessibility(true);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), false);
    QCOMPARE(changed.at(1).at(0).toBool(), true);
}

void TestPermissions::settingsPagesAreAskedFor()
{
    auto permissions = make(*m_trust);
    QSignalSpy pages(permissions.get(), &Permissions::settingsPageRequested);
    permissions->openAutomationSettings();
    permissions->openAccessibilitySettings();
    QCOMPARE(pages.count(), 2);
    QCOMPARE(pages.at(0).at(0).toString(), QStringLiteral("automation"));
    QCOMPARE(pages.at(1).at(0).toString(), QStringLiteral("accessibility"));
}

void TestPermissions::waylandIsNeverTrusted()
{
    // qgetenv() gives a null array for a variable that is not set, which the isNull() checks below
    // use to unset it again instead of leaving it empty.
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":0");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    // Both displays are set, as in a Wayland session that also offers X11, and Wayland must
    // decide. The environment is put back right after this call, before any check can return early
    // and leave it changed for other tests.
    Platform platform = Platform::create();
    if (savedDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", savedDisplay);
    if (savedWayland.isNull())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", savedWayland);

    // Uses the trust of the created platform instead of the fake. The platform is declared earlier
    // in this function, so it outlives the object.
    auto permissions = make(*platform.trust);
    QVERIFY(!permissions->accessibility());
    QCOMPARE(permissions->accessibilityReason(), QString::fromUtf8(LinuxSession::waylandReason));
    QSignalSpy changed(permissions.get(), &Permissions::accessibilityChanged);
    QSignalSpy pages(permissions.get(), &Permissions::settingsPageRequested);
    permissions->requestAccessibility();
    // Access was missing before and after, so no change is announced, though the settings page is
    // still requested.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pages.count(), 1);
}

// Runs on a QCoreApplication, which provides the event loop that the signal waits need without
// requiring a display. The moc file is included below because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestPermissions)
#include "TestPermissions.moc"
