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
    void consentRequestForSomethingElseStillRefreshes();
    void requestAccessibility_data();
    void requestAccessibility();
    void accessibilityIsAnnouncedOnlyOnAChange();
    void settingsPagesAreAskedFor();
    void waylandIsNeverTrusted();

private:
    void install(const QString &id, const QByteArray &name);
    QString entryPath(const QString &id) const
    {
        return m_storage->root() + QStringLiteral("/data/applications/") + id + QStringLiteral(".desktop");
    }
    std::unique_ptr<Permissions> make(Trust &trust)
    {
        return std::make_unique<Permissions>(trust, *m_consent, *m_bridge, *m_entries);
    }

    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<BrowserConsent> m_consent;
    std::unique_ptr<FakeBrowserBridge> m_bridge;
    std::unique_ptr<DesktopEntries> m_entries;
    std::unique_ptr<FakeTrust> m_trust;
};

void TestPermissions::init()
{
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
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + id.toUtf8() + "\n");
    file.close();
    m_entries->rescan();
}

void TestPermissions::listArrivesLaterAndEmptyWithoutBrowsers()
{
    install(QStringLiteral("org.mozilla.firefox"), "Firefox"); // title-only: nothing to allow
    install(QStringLiteral("code"), "Visual Studio Code");
    auto permissions = make(*m_trust);
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);

    permissions->refreshBrowsers();
    QCOMPARE(changed.count(), 0);
    QVERIFY(changed.wait(1000));
    QVERIFY(permissions->browsers().isEmpty());

    // Replaced whole on every refresh, even when nothing changed.
    permissions->refreshBrowsers();
    QVERIFY(changed.wait(1000));
    QCOMPARE(changed.count(), 2);

    // A refresh still on its way when the object goes is dropped.
    permissions->refreshBrowsers();
    permissions.reset();
    QCoreApplication::processEvents();
}

void TestPermissions::installedBrowsersByIdWithTheirStatus()
{
    install(QStringLiteral("google-chrome"), "Google Chrome");
    install(QStringLiteral("com.google.Chrome"), "Chrome.app Beta.app");
    install(QStringLiteral("chromium"), "Chromium.APP");
    install(QStringLiteral("brave-browser"), "Brave");
    m_bridge->running
        = { QStringLiteral("google-chrome"), QStringLiteral("chromium"), QStringLiteral("brave-browser") };
    m_consent->setConsent(QStringLiteral("chromium"), true);
    m_consent->setConsent(QStringLiteral("brave-browser"), false);
    m_consent->setConsent(QStringLiteral("com.google.Chrome"), true);

    auto permissions = make(*m_trust);
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);
    permissions->refreshBrowsers();
    QVERIFY(changed.wait(1000));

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
    BrowserReader reader(*m_bridge, *m_consent);
    QCOMPARE(reader.consent(chrome), Automation::notAsked); // now cached for 15 seconds

    auto permissions = make(*m_trust);
    int calls = 0;
    permissions->onBrowserConsentChange = [&] {
        ++calls;
        reader.clearConsentCache();
    };
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);
    permissions->requestBrowser(chrome);
    QCOMPARE(m_consent->remembered(chrome), Automation::allowed);
    QCOMPARE(calls, 0); // later, from the event loop
    QVERIFY(changed.wait(1000));

    QCOMPARE(calls, 1);
    QCOMPARE(permissions->browsers().size(), 1);
    QCOMPARE(permissions->browsers().constFirst().status, Automation::allowed);
    // The next poll reads the tab without waiting for the cached refusal to run out.
    QCOMPARE(reader.domain(chrome, std::nullopt), QStringLiteral("youtube.com"));
}

void TestPermissions::consentRequestForSomethingElseStillRefreshes()
{
    install(QStringLiteral("google-chrome"), "Google Chrome");
    auto permissions = make(*m_trust);
    int calls = 0;
    permissions->onBrowserConsentChange = [&] { ++calls; };
    QSignalSpy changed(permissions.get(), &Permissions::browsersChanged);

    for (const QString &id : { QStringLiteral("org.mozilla.firefox"), QStringLiteral("code"), QString() })
        permissions->requestBrowser(id);
    QTRY_COMPARE(changed.count(), 3);
    QCOMPARE(calls, 3);
    QVERIFY(m_settings->browserConsent().isEmpty());
    QCOMPARE(permissions->browsers().constFirst().status, Automation::notRunning);
}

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

    m_trust->trusted = after;
    permissions->requestAccessibility();
    QCOMPARE(permissions->accessibility(), after);
    QCOMPARE(changed.count(), announced);
    QCOMPARE(pages.count(), pagesAsked);
    if (pagesAsked)
        QCOMPARE(pages.constFirst().constFirst().toString(), QStringLiteral("accessibility"));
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
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    qputenv("DISPLAY", ":0");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    Platform platform = Platform::create();
    if (savedDisplay.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", savedDisplay);
    if (savedWayland.isNull())
        qunsetenv("WAYLAND_DISPLAY");
    else
        qputenv("WAYLAND_DISPLAY", savedWayland);

    auto permissions = make(*platform.trust);
    QVERIFY(!permissions->accessibility());
    QCOMPARE(permissions->accessibilityReason(), QString::fromUtf8(LinuxSession::waylandReason));
    QSignalSpy changed(permissions.get(), &Permissions::accessibilityChanged);
    QSignalSpy pages(permissions.get(), &Permissions::settingsPageRequested);
    permissions->requestAccessibility();
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pages.count(), 1);
}

QTEST_GUILESS_MAIN(TestPermissions)
#include "TestPermissions.moc"
