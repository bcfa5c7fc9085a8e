/*
 * Runs a BrowserReader against a fake bridge, a stored consent and a hand-driven clock, and checks
 * when a tab's host is read, reused or withheld and when a tab may be closed. Tests set up the
 * bridge and the consent store, call the reader, then compare its answer with the bridge's
 * counters, which show whether the browser was really contacted. The reader remembers two things,
 * the consent status per browser and the last read. A test that changes consent midway must
 * therefore empty the consent cache or move the clock far enough before the change shows.
 */
#include "platform/fake/FakeBrowserBridge.h"
#include "sensing/Automation.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserReader.h"
#include "storage/SettingsStore.h"

#include "TestSupport.h"

#include <QTest>

#include <memory>

namespace {

const QString readerChrome = QStringLiteral("google-chrome");
// The www prefix matters: the tests expect youtube.com, so they also check that the reader strips
// it.
const QString youtube = QStringLiteral("https://www.youtube.com/watch?v=1");

} // namespace

// Qt Test calls init() and cleanup() around each test row, so no counter, cached status or last
// read carries over from one row to the next.
class TestBrowserReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void titleOnlyAndOtherAppsAreNeverAsked_data();
    void titleOnlyAndOtherAppsAreNeverAsked();
    void withoutABridgeEveryBrowserIsTitleOnly();
    void firefoxIsReadLikeChromium_data();
    void firefoxIsReadLikeChromium();

    void statusOfEachBrowser_data();
    void statusOfEachBrowser();
    void onlyAnAllowedBrowserIsRead();
    void refusedBrowserIsNeverRead();

    void readReusedForThreeSeconds_data();
    void readReusedForThreeSeconds();
    void anotherTitleOrBrowserReadsAnew();
    void noAddressIsReusedLikeAHost();

    void refusalIsAskedAgainAfterFifteenSeconds_data();
    void refusalIsAskedAgainAfterFifteenSeconds();
    void allowedIsKeptUntilTheCacheIsEmptied();
    void refusedReadTurnsAllowedIntoRefused();
    void cacheCanBeReplaced();

    void closeOnlyOnTheFlaggedSite_data();
    void closeOnlyOnTheFlaggedSite();
    void closeNeedsConsentAndABridge();
    void failedCloseStillForgetsTheLastRead();
    void closeNamesTheWindowLastRead();

private:
    // Writes a yes to the store only. A status the reader has already cached stays in force, so a
    // test that has asked before must also call clearConsentCache() or let the old status expire.
    void allow(const QString &appId) { m_consent->setConsent(appId, true); }

    // Declared in the order they depend on each other. Should cleanup() not run, the implicit
    // destruction goes in reverse and still removes the reader before the objects it was given.
    std::unique_ptr<ScopedStorage> m_storage;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<BrowserConsent> m_consent;
    std::unique_ptr<FakeBrowserBridge> m_bridge;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<BrowserReader> m_reader;
};

// Builds from the bottom up, because the constructors take objects made in earlier lines. The
// reader comes last and gets the same bridge, consent and clock that the tests go on to change.
void TestBrowserReader::init()
{
    m_storage = std::make_unique<ScopedStorage>();
    m_defaults = std::make_unique<UserDefaults>(m_storage->configFolder() + QStringLiteral("/settings.json"));
    m_settings = std::make_unique<SettingsStore>(*m_defaults);
    m_consent = std::make_unique<BrowserConsent>(*m_settings);
    m_bridge = std::make_unique<FakeBrowserBridge>();
    // A fixed start in UTC; time moves only when a test moves it, so limits can be hit to the
    // millisecond.
    m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 5, 6), QTime(9, 0), Qt::UTC));
    m_reader = std::make_unique<BrowserReader>(*m_bridge, *m_consent, *m_clock);
}

// Exactly the reverse of init(), so that nothing is destroyed while an object built on it still
// exists.
void TestBrowserReader::cleanup()
{
    m_reader.reset();
    m_clock.reset();
    m_bridge.reset();
    m_consent.reset();
    m_settings.reset();
    m_defaults.reset();
    m_storage.reset();
}

void TestBrowserReader::titleOnlyAndOtherAppsAreNeverAsked_data()
{
    QTest::addColumn<QString>("appId");
    QTest::newRow("Zen") << "app.zen-browser.zen";
    QTest::newRow("LibreWolf") << "librewolf";
    QTest::newRow("Kagi") << "com.kagi.kagimacOS";
    QTest::newRow("an editor") << "code";
    QTest::newRow("no app id") << "";
}

// The tab is open and consent is stored, so the app id alone can explain the missing host.
void TestBrowserReader::titleOnlyAndOtherAppsAreNeverAsked()
{
    QFETCH(QString, appId);
    m_bridge->open(appId, youtube);
    allow(appId);

    QCOMPARE(m_reader->domain(appId, QStringLiteral("YouTube")), std::nullopt);
    QCOMPARE(m_bridge->reads.value(appId), 0);
    // No running check and an empty cache show that the id is turned away before consent is even
    // looked up, not after a lookup that failed.
    QCOMPARE(m_bridge->runningChecks.value(appId), 0);
    QVERIFY(m_reader->consentCache().isEmpty());
    QVERIFY(!m_reader->last());
    QVERIFY(!m_reader->canRead(appId));
}

void TestBrowserReader::withoutABridgeEveryBrowserIsTitleOnly()
{
    m_bridge->open(readerChrome, youtube);
    allow(readerChrome);
    // Switched off after init() has built the reader, so the reader has to ask the bridge at the
    // time of the call rather than remember the answer from its construction.
    m_bridge->readsTabs = false;

    QVERIFY(!m_reader->canRead(readerChrome));
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("YouTube")), std::nullopt);
    QCOMPARE(m_bridge->reads.value(readerChrome), 0);
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 0);
    QVERIFY(m_reader->consentCache().isEmpty());
}

// The rows differ in the app id alone; Chromium is the yardstick the Firefox rows have to match.
void TestBrowserReader::firefoxIsReadLikeChromium_data()
{
    QTest::addColumn<QString>("appId");
    QTest::newRow("Firefox") << "firefox";
    QTest::newRow("Firefox ESR") << "firefox-esr";
    QTest::newRow("Firefox Flatpak") << "org.mozilla.firefox";
    QTest::newRow("Developer Edition") << "firefox-developer-edition";
    QTest::newRow("its Flatpak") << "org.mozilla.firefoxdeveloperedition";
    QTest::newRow("Chromium") << "chromium";
}

void TestBrowserReader::firefoxIsReadLikeChromium()
{
    QFETCH(QString, appId);
    m_bridge->open(appId, QStringLiteral("https://www.reddit.com/r/all"));
    QVERIFY(m_reader->canRead(appId));
    // Not before the user allows it.
    QCOMPARE(m_reader->domain(appId, QStringLiteral("Reddit"), 4242), std::nullopt);
    QCOMPARE(m_reader->consent(appId), Automation::notAsked);
    QCOMPARE(m_bridge->reads.value(appId), 0);

    allow(appId);
    // The call before consent cached notAsked, and the clock stands still here, so without this
    // the next call would still be turned away.
    m_reader->clearConsentCache();
    QCOMPARE(m_reader->domain(appId, QStringLiteral("Reddit"), 4242), QStringLiteral("reddit.com"));
    // One entry after two domain() calls: the first stopped at consent. This has to be checked
    // before the close, which reads the tab once more and would add a second entry.
    QCOMPARE(m_bridge->readPids, QList<qint32> { 4242 });
    QVERIFY(m_reader->closeFrontTab(appId, QStringLiteral("reddit.com")));
    QCOMPARE(m_bridge->closed, QStringList { appId });
}

void TestBrowserReader::refusedBrowserIsNeverRead()
{
    m_bridge->open(readerChrome, youtube);
    m_consent->setConsent(readerChrome, false);
    // A new title each second rules out reuse of an earlier read as the reason for the zero reads.
    // The clock passes 0 to 39 seconds, so the status is looked up at 0, 15 and 30, and the close
    // shares the cached status with domain() instead of checking for itself.
    for (int second = 0; second < 40; ++second) {
        QCOMPARE(m_reader->domain(readerChrome, QString::number(second), 77), std::nullopt);
        QCOMPARE(m_reader->closeFrontTab(readerChrome, QStringLiteral("youtube.com")), false);
        m_clock->advance(1);
    }
    // The clock now stands at 40 seconds and the last lookup was at 30, so this answer comes from
    // the cache and adds no fourth check.
    QCOMPARE(m_reader->consent(readerChrome), Automation::denied);
    QCOMPARE(m_bridge->reads.value(readerChrome), 0);
    QVERIFY(m_bridge->closed.isEmpty());
    // Asked again only every 15 seconds, though it is a question with a known answer.
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 3);
}

void TestBrowserReader::closeNamesTheWindowLastRead()
{
    const QString reddit = QStringLiteral("https://reddit.com/");
    const QString chromium = QStringLiteral("chromium");
    m_bridge->open(readerChrome, reddit);
    m_bridge->open(chromium, reddit);
    allow(readerChrome);
    allow(chromium);

    // The read before the close names the window in front; a read of another browser since
    // does not lend its window to this one.
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Reddit"), 310), QStringLiteral("reddit.com"));
    QVERIFY(m_reader->closeFrontTab(readerChrome, QStringLiteral("reddit.com")));
    // Sets the address again so that the second close finds a reddit.com tab, whatever the first
    // close did to it.
    m_bridge->frontTab.insert(readerChrome, reddit);
    QCOMPARE(m_reader->domain(chromium, QStringLiteral("Reddit"), 520), QStringLiteral("reddit.com"));
    // The last read now belongs to chromium with 520, so this close has no window of its own to
    // name and passes 0 instead.
    QVERIFY(m_reader->closeFrontTab(readerChrome, QStringLiteral("reddit.com")));
    // Four reads for two domain() calls, because each close reads the tab again first: 310 for the
    // poll, 310 for its close, 520 for chromium and 0 for the second close.
    QCOMPARE(m_bridge->readPids, (QList<qint32> { 310, 310, 520, 0 }));
    QCOMPARE(m_bridge->closePids, (QList<qint32> { 310, 0 }));
}

void TestBrowserReader::statusOfEachBrowser_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("answer"); // 1: allowed, 0: refused, -1: never asked
    QTest::addColumn<int>("status");

    // Not running outranks the stored answer: a yes in the store and no answer at all both give
    // notRunning.
    QTest::newRow("not running, allowed") << false << 1 << int(Automation::notRunning);
    QTest::newRow("not running, never asked") << false << -1 << int(Automation::notRunning);
    QTest::newRow("never asked") << true << -1 << int(Automation::notAsked);
    QTest::newRow("allowed") << true << 1 << int(Automation::allowed);
    QTest::newRow("refused") << true << 0 << int(Automation::denied);
}

void TestBrowserReader::statusOfEachBrowser()
{
    QFETCH(bool, running);
    QFETCH(int, answer);
    QFETCH(int, status);

    if (running)
        m_bridge->open(readerChrome, youtube);
    // With -1 nothing is written, which keeps "never asked" apart from a stored no.
    if (answer >= 0)
        m_consent->setConsent(readerChrome, answer == 1);

    QCOMPARE(m_reader->consent(readerChrome), status);
    // The cache takes refusals and notRunning as well as allowed, along with the time of the
    // lookup, from which the 15 seconds of a refusal are counted.
    QCOMPARE(m_reader->consentCache().value(readerChrome).status, status);
    QCOMPARE(m_reader->consentCache().value(readerChrome).at, m_clock->now());
    // The store gives the same answer without touching the reader's cache.
    QCOMPARE(m_consent->status(readerChrome, *m_bridge), status);
}

void TestBrowserReader::onlyAnAllowedBrowserIsRead()
{
    m_bridge->open(readerChrome, youtube);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("YouTube")), std::nullopt);
    QCOMPARE(m_bridge->reads.value(readerChrome), 0);
    // A call that ends at consent leaves no last read behind, so there is nothing to reuse once
    // the user allows the browser.
    QVERIFY(!m_reader->last());

    // The user answers in the consent row; the model then empties the cache.
    allow(readerChrome);
    m_reader->clearConsentCache();
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("YouTube")), QStringLiteral("youtube.com"));
    QCOMPARE(m_bridge->reads.value(readerChrome), 1);
    // Has to pass before the lines below look inside the last read; on failure QVERIFY leaves the
    // test at once.
    QVERIFY(m_reader->last());
    QCOMPARE(m_reader->last()->bundleID, readerChrome);
    QCOMPARE(m_reader->last()->title, QStringLiteral("YouTube"));
    QCOMPARE(m_reader->last()->domain, QStringLiteral("youtube.com"));
    QCOMPARE(m_reader->last()->at, m_clock->now());
}

void TestBrowserReader::readReusedForThreeSeconds_data()
{
    QTest::addColumn<int>("laterMs");
    QTest::addColumn<int>("reads");
    QTest::addColumn<QString>("host");

    // The tab moved on in between: a reused read still gives the old host.
    QTest::newRow("2.9 s") << 2900 << 1 << "youtube.com";
    // The limit itself is outside the window: a read is reused while it is less than 3000 ms old,
    // and at exactly 3000 ms the browser is read again.
    QTest::newRow("3.0 s") << 3000 << 2 << "github.com";
    // The clock was set back: the read is not kept until it catches up.
    QTest::newRow("an hour earlier") << -3600000 << 2 << "github.com";
}

// Browser and title are the same in both calls, so the age of the first read alone decides. Host
// and read count are compared together: the old host goes with one read, the new one with two.
void TestBrowserReader::readReusedForThreeSeconds()
{
    QFETCH(int, laterMs);
    QFETCH(int, reads);
    QFETCH(QString, host);

    m_bridge->open(readerChrome, youtube);
    allow(readerChrome);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Page")), QStringLiteral("youtube.com"));

    m_bridge->frontTab.insert(readerChrome, QStringLiteral("https://github.com/"));
    m_clock->set(m_clock->now().addMSecs(laterMs));
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Page")), host);
    QCOMPARE(m_bridge->reads.value(readerChrome), reads);
}

// A read is reused only for the same browser and the same title. The clock does not move in this
// test, so a rise in the count comes from a change in one of those two.
void TestBrowserReader::anotherTitleOrBrowserReadsAnew()
{
    const QString chromium = QStringLiteral("chromium");
    m_bridge->open(readerChrome, youtube);
    m_bridge->open(chromium, QStringLiteral("https://news.ycombinator.com/"));
    allow(readerChrome);
    allow(chromium);

    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), QStringLiteral("youtube.com"));
    m_bridge->frontTab.insert(readerChrome, QStringLiteral("https://github.com/"));
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("GitHub")), QStringLiteral("github.com"));
    // One read for "Video" and one for "GitHub"; the changed title was enough, with no time
    // passed.
    QCOMPARE(m_bridge->reads.value(readerChrome), 2);

    // No title is a title of its own; two windows without one count as the same.
    QCOMPARE(m_reader->domain(readerChrome, std::nullopt), QStringLiteral("github.com"));
    QCOMPARE(m_reader->domain(readerChrome, std::nullopt), QStringLiteral("github.com"));
    // Of the two calls without a title only the first reached the browser, which takes the count
    // from 2 to 3.
    QCOMPARE(m_bridge->reads.value(readerChrome), 3);

    // The title matches the last read, which was also without one, but the browser differs. If the
    // title alone counted, this would return github.com.
    QCOMPARE(m_reader->domain(chromium, std::nullopt), QStringLiteral("news.ycombinator.com"));
    QCOMPARE(m_bridge->reads.value(chromium), 1);
}

void TestBrowserReader::noAddressIsReusedLikeAHost()
{
    m_bridge->open(readerChrome, std::nullopt);
    allow(readerChrome);

    QCOMPARE(m_reader->domain(readerChrome, std::nullopt), std::nullopt);
    // A read that found no address is still remembered as a read. Without that, a browser with no
    // address to give would be contacted on every poll.
    QVERIFY(m_reader->last());
    m_bridge->frontTab.insert(readerChrome, youtube);
    m_clock->set(m_clock->now().addMSecs(2999));
    QCOMPARE(m_reader->domain(readerChrome, std::nullopt), std::nullopt);
    QCOMPARE(m_bridge->reads.value(readerChrome), 1);

    // An address that is not a URL with a host gives no host either.
    m_bridge->frontTab.insert(readerChrome, QStringLiteral("about:blank"));
    // Together with the 2999 ms above, the first read is now 3999 ms old, so its empty result no
    // longer counts and the browser is read a second time.
    m_clock->advance(1);
    QCOMPARE(m_reader->domain(readerChrome, std::nullopt), std::nullopt);
    QCOMPARE(m_bridge->reads.value(readerChrome), 2);
}

void TestBrowserReader::refusalIsAskedAgainAfterFifteenSeconds_data()
{
    QTest::addColumn<bool>("runsAtFirst");
    QTest::addColumn<int>("firstStatus");

    QTest::newRow("refused, then allowed") << true << int(Automation::denied);
    QTest::newRow("never asked, then allowed") << true << int(Automation::notAsked);
    QTest::newRow("not running, then started") << false << int(Automation::notRunning);
}

// Each row starts from another status that is not allowed, then makes the browser readable and
// checks that the old status holds for 14999 ms and is gone at 15000.
void TestBrowserReader::refusalIsAskedAgainAfterFifteenSeconds()
{
    QFETCH(bool, runsAtFirst);
    QFETCH(int, firstStatus);

    if (runsAtFirst)
        m_bridge->open(readerChrome, youtube);
    // Only the refused row stores an answer; the other two leave the store empty and get their
    // status from the browser running or not.
    if (firstStatus == Automation::denied)
        m_consent->setConsent(readerChrome, false);
    QCOMPARE(m_reader->consent(readerChrome), firstStatus);
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 1);

    // From here on a fresh lookup would say allowed in each row, so an older status can only come
    // from the cache.
    m_bridge->open(readerChrome, youtube);
    allow(readerChrome);
    m_clock->set(m_clock->now().addMSecs(14999));
    QCOMPARE(m_reader->consent(readerChrome), firstStatus);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), std::nullopt);
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 1);
    QCOMPARE(m_bridge->reads.value(readerChrome), 0);

    m_clock->set(m_clock->now().addMSecs(1));
    // domain() renews the expired status by itself and goes on to read in the same call; nobody
    // has to empty the cache first.
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), QStringLiteral("youtube.com"));
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 2);
    QCOMPARE(m_reader->consentCache().value(readerChrome).status, Automation::allowed);
}

// Unlike a refusal, an allowed status does not age. It ends when the cache is emptied or, as
// refusedReadTurnsAllowedIntoRefused() shows, when a read is refused.
void TestBrowserReader::allowedIsKeptUntilTheCacheIsEmptied()
{
    m_bridge->open(readerChrome, youtube);
    allow(readerChrome);
    QCOMPARE(m_reader->consent(readerChrome), Automation::allowed);

    // Withdrawn in the settings and even quit: the cached answer holds.
    m_consent->setConsent(readerChrome, false);
    m_bridge->running.clear();
    // A whole day, far beyond the 15 seconds after which a refusal is looked up again.
    m_clock->advance(24 * 3600);
    QCOMPARE(m_reader->consent(readerChrome), Automation::allowed);
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 1);

    m_reader->clearConsentCache();
    // The store holds a refusal by now, but the browser is not running, and that is reported
    // first.
    QCOMPARE(m_reader->consent(readerChrome), Automation::notRunning);
    m_bridge->running.insert(readerChrome);
    // notRunning was cached a moment ago and the clock has not moved, so the cache must be emptied
    // again for the refusal to show.
    m_reader->clearConsentCache();
    QCOMPARE(m_reader->consent(readerChrome), Automation::denied);
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 3);
}

void TestBrowserReader::refusedReadTurnsAllowedIntoRefused()
{
    m_bridge->open(readerChrome, youtube);
    allow(readerChrome);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), QStringLiteral("youtube.com"));

    // Scripts the bridge to refuse the next reads although the store still says yes.
    m_bridge->readError.insert(readerChrome, Automation::denied);
    // Takes the first read out of its three second window; otherwise the remembered youtube.com
    // would be returned and the refusal never met.
    m_clock->advance(3);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), std::nullopt);
    QCOMPARE(m_reader->consentCache().value(readerChrome).status, Automation::denied);
    // The time is that of the refused read, not of the first lookup, so the 15 seconds start here.
    QCOMPARE(m_reader->consentCache().value(readerChrome).at, m_clock->now());
    QCOMPARE(m_bridge->reads.value(readerChrome), 2);

    // Unscripted for the next 15 seconds, then asked again: the stored answer still allows.
    m_bridge->readError.clear();
    // After 14 seconds the read itself is too old to reuse, so the missing host is due to the
    // cached refusal. One more second makes 15, and the store is asked again.
    m_clock->advance(14);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), std::nullopt);
    QCOMPARE(m_bridge->reads.value(readerChrome), 2);
    m_clock->advance(1);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), QStringLiteral("youtube.com"));
    QCOMPARE(m_bridge->reads.value(readerChrome), 3);

    // Any other error leaves the status alone.
    m_bridge->readError.insert(readerChrome, -1728);
    m_clock->advance(3);
    // The failed read gives no host, but the browser stays allowed, so a later poll can try again
    // without a new consent lookup.
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Video")), std::nullopt);
    QCOMPARE(m_reader->consentCache().value(readerChrome).status, Automation::allowed);
}

void TestBrowserReader::cacheCanBeReplaced()
{
    m_bridge->open(readerChrome, youtube);
    // Nothing is stored as consent in this test, so the read can rest only on the entry put in
    // here. Its time is a year back, which does no harm because an allowed status does not expire.
    m_reader->setConsentCache({ { readerChrome, { Automation::allowed, m_clock->now().addYears(-1) } } });
    QCOMPARE(m_reader->domain(readerChrome, std::nullopt), QStringLiteral("youtube.com"));
    QCOMPARE(m_bridge->runningChecks.value(readerChrome), 0);
}

void TestBrowserReader::closeOnlyOnTheFlaggedSite_data()
{
    QTest::addColumn<std::optional<QString>>("tab");
    QTest::addColumn<QString>("flagged");
    QTest::addColumn<bool>("closed");

    // Wraps the text so that its type matches the column, which is optional so that the "no
    // window" row can hold no address at all.
    const auto url = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };
    QTest::newRow("on the site") << url("https://reddit.com/r/all") << "reddit.com" << true;
    QTest::newRow("www prefix") << url("https://www.reddit.com/") << "reddit.com" << true;
    QTest::newRow("on a sub-host") << url("https://old.reddit.com/") << "reddit.com" << true;
    QTest::newRow("deeper sub-host") << url("https://a.b.reddit.com/") << "reddit.com" << true;
    // A sub-host needs a dot before the flagged host. notreddit.com does end in reddit.com, but
    // the character before it is a "t", so the tab stays open.
    QTest::newRow("same ending without a dot") << url("https://notreddit.com/") << "reddit.com" << false;
    // The match goes one way only: a flagged sub-host does not reach up to its parent.
    QTest::newRow("a parent of the flagged host") << url("https://reddit.com/") << "old.reddit.com" << false;
    QTest::newRow("moved on") << url("https://github.com/") << "reddit.com" << false;
    QTest::newRow("no window") << std::optional<QString>() << "reddit.com" << false;
    QTest::newRow("not a URL") << url("reddit.com is great") << "reddit.com" << false;
}

// No domain() call comes first, so the one read counted below is the one closeFrontTab() makes for
// its own check.
void TestBrowserReader::closeOnlyOnTheFlaggedSite()
{
    QFETCH(std::optional<QString>, tab);
    QFETCH(QString, flagged);
    QFETCH(bool, closed);

    m_bridge->open(readerChrome, tab);
    allow(readerChrome);
    QCOMPARE(m_reader->closeFrontTab(readerChrome, flagged), closed);
    QCOMPARE(m_bridge->closed, closed ? QStringList { readerChrome } : QStringList());
    // The tab is read afresh for the check, never taken from an earlier poll.
    QCOMPARE(m_bridge->reads.value(readerChrome), 1);
    // The read made for the check is not kept as the last read, whether or not the tab was closed.
    QCOMPARE(bool(m_reader->last()), false);
}

// Goes through the reasons for which a close is turned down before the bridge is told to close:
// never asked, refused, a browser that is title-only, and a bridge that cannot read tabs. The
// address matches the flagged site throughout, so it cannot be the cause.
void TestBrowserReader::closeNeedsConsentAndABridge()
{
    const QString reddit = QStringLiteral("https://reddit.com/");
    m_bridge->open(readerChrome, reddit);
    QCOMPARE(m_reader->closeFrontTab(readerChrome, QStringLiteral("reddit.com")), false);
    m_consent->setConsent(readerChrome, false);
    // The first close cached notAsked; without this the second would repeat that status instead of
    // testing the stored refusal.
    m_reader->clearConsentCache();
    QCOMPARE(m_reader->closeFrontTab(readerChrome, QStringLiteral("reddit.com")), false);
    QCOMPARE(m_bridge->reads.value(readerChrome), 0);

    // A title-only browser is never closed, whatever the user allowed.
    const QString zen = QStringLiteral("app.zen-browser.zen");
    m_bridge->open(zen, reddit);
    allow(zen);
    QCOMPARE(m_reader->closeFrontTab(zen, QStringLiteral("reddit.com")), false);

    allow(readerChrome);
    // Clears the cached refusal, so that with consent now given the bridge is the only reason left
    // for the close to fail.
    m_reader->clearConsentCache();
    m_bridge->readsTabs = false;
    QCOMPARE(m_reader->closeFrontTab(readerChrome, QStringLiteral("reddit.com")), false);
    QVERIFY(m_bridge->closed.isEmpty());
}

void TestBrowserReader::failedCloseStillForgetsTheLastRead()
{
    m_bridge->open(readerChrome, QStringLiteral("https://reddit.com/"));
    allow(readerChrome);
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Reddit")), QStringLiteral("reddit.com"));
    m_bridge->closeFails = true;
    QCOMPARE(m_reader->closeFrontTab(readerChrome, QStringLiteral("reddit.com")), false);
    // The bridge was asked to close the tab, so the false above reports its failure and not a
    // check that stopped the close earlier.
    QCOMPARE(m_bridge->closed, QStringList { readerChrome });
    QVERIFY(!m_reader->last());
    // The next poll reads the browser again rather than reusing the read before the close.
    QCOMPARE(m_reader->domain(readerChrome, QStringLiteral("Reddit")), QStringLiteral("reddit.com"));
    // The reads are the first poll, the check within the close and the poll after it. Title and
    // clock are unchanged, so had the last read been kept, the count would be 2.
    QCOMPARE(m_bridge->reads.value(readerChrome), 3);
}

// Runs the tests with a core application and no GUI. The .moc file is included below because a
// class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestBrowserReader)
#include "TestBrowserReader.moc"
