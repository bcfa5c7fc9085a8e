#include "sensing/Automation.h"
#include "sensing/BrowserTables.h"
#include "sensing/Domains.h"
#include "storage/Defaults.h"

#include <QTest>

// Hosts, site names, automation wording and the browser tables.
class TestDomains : public QObject
{
    Q_OBJECT

private slots:
    void hostFromURL_data();
    void hostFromURL();
    void matches_data();
    void matches();
    void prettyName_data();
    void prettyName();
    void everyFactorySiteHasAName();
    void describe_data();
    void describe();
    void browserTables_data();
    void browserTables();
    void everyScriptableBrowserCanCloseItsTab();
    void templatesTakeTheAppId();
};

void TestDomains::hostFromURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("found");

    QTest::newRow("blanks, capitals, www and a path")
        << QStringLiteral("  \thttps://WWW.Example.COM/Some/Path?q=1#top \n") << QStringLiteral("example.com") << true;
    QTest::newRow("sub-host kept") << QStringLiteral("https://old.reddit.com/r/all") << QStringLiteral("old.reddit.com")
                                   << true;
    QTest::newRow("port and credentials dropped")
        << QStringLiteral("http://me:secret@Dev.Box:8080/x") << QStringLiteral("dev.box") << true;
    QTest::newRow("localhost") << QStringLiteral("http://localhost:3000/") << QStringLiteral("localhost") << true;
    QTest::newRow("only one www dropped")
        << QStringLiteral("https://www.www.example.com") << QStringLiteral("www.example.com") << true;
    QTest::newRow("www without its dot stays")
        << QStringLiteral("https://wwwexample.com") << QStringLiteral("wwwexample.com") << true;
    QTest::newRow("no scheme") << QStringLiteral("example.com/page") << QString() << false;
    QTest::newRow("no host") << QStringLiteral("mailto:someone@example.com") << QString() << false;
    QTest::newRow("file URL") << QStringLiteral("file:///tmp/page.html") << QString() << false;
    QTest::newRow("empty host") << QStringLiteral("https://") << QString() << false;
    QTest::newRow("words") << QStringLiteral("not a url at all") << QString() << false;
    QTest::newRow("empty") << QString() << QString() << false;
}

void TestDomains::hostFromURL()
{
    QFETCH(QString, url);
    QFETCH(QString, host);
    QFETCH(bool, found);

    const std::optional<QString> result = Domains::host(url);
    QCOMPARE(result.has_value(), found);
    if (found)
        QCOMPARE(*result, host);
}

void TestDomains::matches_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("match");

    QTest::newRow("same host") << QStringLiteral("reddit.com") << QStringLiteral("reddit.com") << true;
    QTest::newRow("sub-host") << QStringLiteral("old.reddit.com") << QStringLiteral("reddit.com") << true;
    QTest::newRow("deep sub-host") << QStringLiteral("a.b.reddit.com") << QStringLiteral("reddit.com") << true;
    QTest::newRow("mere suffix") << QStringLiteral("notreddit.com") << QStringLiteral("reddit.com") << false;
    QTest::newRow("parent of the entry") << QStringLiteral("google.com") << QStringLiteral("news.google.com") << false;
    QTest::newRow("case matters") << QStringLiteral("Reddit.com") << QStringLiteral("reddit.com") << false;
}

void TestDomains::matches()
{
    QFETCH(QString, host);
    QFETCH(QString, entry);
    QFETCH(bool, match);
    QCOMPARE(Domains::matches(host, entry), match);
}

void TestDomains::prettyName_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("name");

    QTest::newRow("listed") << QStringLiteral("reddit.com") << QStringLiteral("Reddit");
    QTest::newRow("sub-host") << QStringLiteral("old.reddit.com") << QStringLiteral("Reddit");
    QTest::newRow("short link") << QStringLiteral("youtu.be") << QStringLiteral("YouTube");
    QTest::newRow("mobile video site") << QStringLiteral("m.youtube.com") << QStringLiteral("YouTube");
    QTest::newRow("two names under one parent") << QStringLiteral("news.google.com") << QStringLiteral("Google News");
    QTest::newRow("the other one") << QStringLiteral("docs.google.com") << QStringLiteral("Google Docs");
    QTest::newRow("their unlisted parent") << QStringLiteral("google.com") << QStringLiteral("google.com");
    QTest::newRow("sub-host of a listed sub-host")
        << QStringLiteral("eu.news.ycombinator.com") << QStringLiteral("Hacker News");
    QTest::newRow("unlisted") << QStringLiteral("example.org") << QStringLiteral("example.org");
    QTest::newRow("mere suffix of X") << QStringLiteral("box.com") << QStringLiteral("box.com");
    QTest::newRow("X") << QStringLiteral("x.com") << QStringLiteral("X");
    QTest::newRow("loopback") << QStringLiteral("localhost") << QStringLiteral("localhost");
    QTest::newRow("empty") << QString() << QString();
}

void TestDomains::prettyName()
{
    QFETCH(QString, host);
    QFETCH(QString, name);
    QCOMPARE(Domains::prettyName(host), name);
}

void TestDomains::everyFactorySiteHasAName()
{
    QCOMPARE(Domains::prettyNames().size(), 33);
    QStringList sites = Defaults::distractingDomains() + Defaults::relevantDomains();
    sites << QStringLiteral("youtu.be") << QStringLiteral("claude.ai");
    QCOMPARE(sites.size(), 33);
    for (const QString &site : std::as_const(sites)) {
        QVERIFY2(Domains::prettyNames().contains(site), qPrintable(site));
        // Only the loopback host is shown as itself.
        QCOMPARE(Domains::prettyName(site) == site, site == QLatin1String("localhost"));
    }
}

void TestDomains::describe_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    QTest::newRow("allowed") << 0 << QStringLiteral("Allowed");
    QTest::newRow("denied") << -1743 << QStringLiteral("Denied");
    QTest::newRow("not asked") << -1744 << QStringLiteral("Not asked yet");
    QTest::newRow("not running") << -600 << QStringLiteral("Not running");
    QTest::newRow("other error") << -1728 << QStringLiteral("Unavailable (-1728)");
    QTest::newRow("positive code") << 1 << QStringLiteral("Unavailable (1)");
}

void TestDomains::describe()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QCOMPARE(Automation::describe(status), text);
}

void TestDomains::browserTables_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<bool>("scriptable");

    QTest::newRow("Safari") << QStringLiteral("com.apple.Safari") << true << true;
    QTest::newRow("Arc") << QStringLiteral("company.thebrowser.Browser") << true << true;
    QTest::newRow("Chrome") << QStringLiteral("google-chrome") << true << true;
    QTest::newRow("Chromium package") << QStringLiteral("chromium") << true << true;
    QTest::newRow("Chromium Flatpak") << QStringLiteral("org.chromium.Chromium") << true << true;
    QTest::newRow("Brave") << QStringLiteral("brave-browser") << true << true;
    QTest::newRow("Edge") << QStringLiteral("microsoft-edge") << true << true;
    QTest::newRow("Vivaldi") << QStringLiteral("vivaldi-stable") << true << true;
    QTest::newRow("Opera") << QStringLiteral("opera") << true << true;
    QTest::newRow("Firefox Flatpak") << QStringLiteral("org.mozilla.firefox") << true << true;
    QTest::newRow("Firefox") << QStringLiteral("firefox") << true << true;
    QTest::newRow("Firefox ESR") << QStringLiteral("firefox-esr") << true << true;
    QTest::newRow("Firefox Developer Edition") << QStringLiteral("firefox-developer-edition") << true << true;
    QTest::newRow("its Flatpak") << QStringLiteral("org.mozilla.firefoxdeveloperedition") << true << true;
    QTest::newRow("LibreWolf") << QStringLiteral("librewolf") << true << false;
    QTest::newRow("LibreWolf Flatpak") << QStringLiteral("io.gitlab.librewolf-community") << true << false;
    QTest::newRow("Zen") << QStringLiteral("app.zen-browser.zen") << true << false;
    QTest::newRow("Kagi") << QStringLiteral("com.kagi.kagimacOS") << true << false;
    QTest::newRow("editor") << QStringLiteral("code") << false << false;
    QTest::newRow("ids are exact") << QStringLiteral("Google-Chrome") << false << false;
}

void TestDomains::browserTables()
{
    QFETCH(QString, id);
    QFETCH(bool, browser);
    QFETCH(bool, scriptable);
    QCOMPARE(BrowserTables::isBrowser(id), browser);
    QCOMPARE(BrowserTables::isScriptable(id), scriptable);
}

void TestDomains::everyScriptableBrowserCanCloseItsTab()
{
    QCOMPARE(BrowserTables::closeScripts().keys().size(), BrowserTables::scripts().keys().size());
    for (auto it = BrowserTables::scripts().cbegin(); it != BrowserTables::scripts().cend(); ++it) {
        QVERIFY2(BrowserTables::closeScripts().contains(it.key()), qPrintable(it.key()));
        QVERIFY2(!BrowserTables::titleOnly().contains(it.key()), qPrintable(it.key()));
    }
}

void TestDomains::templatesTakeTheAppId()
{
    QCOMPARE(BrowserTables::fill(BrowserTables::scripts().value(QStringLiteral("com.apple.Safari")),
                 QStringLiteral("com.apple.Safari")),
        QStringLiteral(R"(tell application id "com.apple.Safari" to return URL of front document)"));
    QCOMPARE(BrowserTables::fill(BrowserTables::closeScripts().value(QStringLiteral("com.google.Chrome")),
                 QStringLiteral("com.google.Chrome")),
        QStringLiteral(R"(tell application id "com.google.Chrome" to close active tab of front window)"));
    // The rest of the Chromium family shares Chrome's templates.
    QCOMPARE(BrowserTables::scripts().value(QStringLiteral("com.brave.Browser")),
        BrowserTables::scripts().value(QStringLiteral("com.google.Chrome")));
}

QTEST_GUILESS_MAIN(TestDomains)
#include "TestDomains.moc"
