/*
 * Checks the row on the focus screen that asks whether a browser's tab address may be read and
 * afterwards says what still prevents it. The text and the mode are tested as plain static
 * functions over data tables. The rest drives a whole model on fakes: a fake bridge says whether
 * reading is on, can be enabled or needs a browser restart, ticks make the model look at the front
 * window, and the buttons of the row are clicked. Answers are awaited through the event loop, and
 * the bridge's counters show which reads and switches took place.
 */
#include "popover/BrowserConsentRow.h"

#include "companion/views/LinkButton.h"
#include "engine/EngineFakes.h"
#include "popover/FocusView.h"
#include "sensing/Automation.h"
#include "sensing/BrowserConsent.h"
#include "sensing/BrowserReader.h"
#include "sensing/Permissions.h"

#include <QPointer>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(BrowserConsentRow::Mode)
Q_DECLARE_METATYPE(std::optional<ReadingTrouble>)

namespace {

const QString firefox = QStringLiteral("firefox-esr");
const QString reddit = QStringLiteral("https://www.reddit.com/r/all");

// A focus session with Firefox in front, on the focus screen as the popover shows it.
struct ConsentScreen
{
    // The bridge knows the page and the session runs before the view is made, so the view opens
    // straight on the focus state. No run() has happened yet, so a test can still set up the
    // bridge first.
    ConsentScreen()
        : model(rig.build())
    {
        rig.link();
        rig.bridge.open(firefox, reddit);
        model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
        showFirefox();
        view = std::make_unique<FocusView>(model);
        view->setFixedWidth(340);
        view->show();
    }
    ~ConsentScreen() { view.reset(); }

    void showFirefox()
    {
        rig.front.activate(frontWindowInfo(7, firefox, QStringLiteral("Firefox ESR"), QStringLiteral("Reddit")));
    }
    void showEditor() { rig.front.activate(frontWindowInfo(8, QStringLiteral("code"), QStringLiteral("Code"))); }
    // Null while the view has no row, which is how the tests see that the row is gone; check it
    // before use.
    BrowserConsentRow *row() const { return view->consentRow(); }
    // isVisibleTo() asks whether the row would show with the view shown, so the answer does not
    // hang on the window being exposed.
    bool rowShown() const { return row() && row()->isVisibleTo(view.get()); }
    // The links the row shows, by their text.
    QStringList links() const
    {
        QStringList shown;
        for (LinkButton *link : row()->findChildren<LinkButton *>()) {
            if (link->isVisibleTo(row()))
                shown << link->text();
        }
        return shown;
    }

    // Has to be declared before model, whose reference is taken from rig.build() while the members
    // are set up in this order.
    ModelRig rig;
    AppModel &model;
    std::unique_ptr<FocusView> view;
};

} // namespace

class TestBrowserConsentRow : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void modes_data();
    void modes();

    void allowTurnsTheRowIntoWhatStillStandsInTheWay_data();
    void allowTurnsTheRowIntoWhatStillStandsInTheWay();
    void tryingAgainSwitchesReadingOn();
    void refusalKeepsTheRowAway();
    void troubleFollowsTheFrontAndEndsWithTheRestart();
    void answerOutsideASessionLeavesTheOldFrontAlone();
    void troubleNeedsAnAllowedReadableBrowserWithoutAHost_data();
    void troubleNeedsAnAllowedReadableBrowserWithoutAHost();
    void readingIsSwitchedOnAgainAtStart_data();
    void readingIsSwitchedOnAgainAtStart();
};

void TestBrowserConsentRow::texts_data()
{
    using Mode = BrowserConsentRow::Mode;
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("ask") << Mode::ask << "Chromium"
                         << "Can I peek at Chromium's tab address? Domain only.";
    QTest::newRow("ask, unknown browser") << Mode::ask << "your browser"
                                          << "Can I peek at your browser's tab address? Domain only.";
    QTest::newRow("restart") << Mode::restart << "Chromium"
                             << "Restart Chromium so ZU! can see its tabs.";
    QTest::newRow("restart, two words") << Mode::restart << "Firefox ESR"
                                        << "Restart Firefox ESR so ZU! can see its tabs.";
    QTest::newRow("switched off") << Mode::switchedOff << "Chromium"
                                  << "ZU! couldn't switch on the accessibility bus, so it can't see Chromium's tabs.";
    // Names come from desktop entries: kept as they are, never read as markup.
    QTest::newRow("markup in a name") << Mode::restart << "<b>Web</b>"
                                      << "Restart <b>Web</b> so ZU! can see its tabs.";
}

void TestBrowserConsentRow::texts()
{
    QFETCH(BrowserConsentRow::Mode, mode);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QCOMPARE(BrowserConsentRow::text(mode, name), text);
}

// needing is the browser whose question is open, trouble what was found in the way; mode() is
// asked for firefox-esr in every row. A question goes before a trouble, and a trouble that belongs
// to chromium is not told of Firefox: the mode falls back to ask.
void TestBrowserConsentRow::modes_data()
{
    using Mode = BrowserConsentRow::Mode;
    using Kind = ReadingTrouble::Kind;
    QTest::addColumn<std::optional<QString>>("needing");
    QTest::addColumn<std::optional<ReadingTrouble>>("trouble");
    QTest::addColumn<Mode>("mode");

    const std::optional<QString> none;
    const std::optional<ReadingTrouble> fine;
    const auto trouble = [](const QString &id, Kind kind) { return std::optional(ReadingTrouble { id, kind }); };
    QTest::newRow("asked for") << std::optional(firefox) << fine << Mode::ask;
    QTest::newRow("restart") << none << trouble(firefox, Kind::restart) << Mode::restart;
    QTest::newRow("switched off") << none << trouble(firefox, Kind::switchedOff) << Mode::switchedOff;
    QTest::newRow("the question wins") << std::optional(firefox) << trouble(firefox, Kind::restart) << Mode::ask;
    QTest::newRow("another browser's trouble")
        << none << trouble(QStringLiteral("chromium"), Kind::restart) << Mode::ask;
}

void TestBrowserConsentRow::modes()
{
    QFETCH(std::optional<QString>, needing);
    QFETCH(std::optional<ReadingTrouble>, trouble);
    QFETCH(BrowserConsentRow::Mode, mode);
    QCOMPARE(BrowserConsentRow::mode(firefox, needing, trouble), mode);
}

// enables is how often the bridge was asked to switch reading on. It is 0 only when reading was on
// already; a failed attempt counts as 1 too, and a browser started before the switch still needs
// its restart after a successful one.
void TestBrowserConsentRow::allowTurnsTheRowIntoWhatStillStandsInTheWay_data()
{
    QTest::addColumn<bool>("readingBefore");
    QTest::addColumn<bool>("enableFails");
    QTest::addColumn<bool>("startedBefore");
    QTest::addColumn<int>("enables");
    QTest::addColumn<QString>("text"); // empty: the row is gone
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("symbol");

    QTest::newRow("reading on already") << true << false << false << 0 << QString() << QStringList() << QString();
    QTest::newRow("switched on now") << false << false << false << 1 << QString() << QStringList() << QString();
    QTest::newRow("browser started before")
        << false << false << true << 1 << "Restart Firefox ESR so ZU! can see its tabs." << QStringList()
        << "arrow.clockwise";
    QTest::newRow("cannot be switched on")
        << false << true << false << 1
        << "ZU! couldn't switch on the accessibility bus, so it can't see Firefox ESR's tabs."
        << QStringList { QStringLiteral("Try again") } << "exclamationmark.circle";
}

// Runs from the question through Allow to one of two ends: the row is gone and the domain is read
// at once, or the same row stays with a new text, links and symbol. An empty text column picks the
// first end.
void TestBrowserConsentRow::allowTurnsTheRowIntoWhatStillStandsInTheWay()
{
    QFETCH(bool, readingBefore);
    QFETCH(bool, enableFails);
    QFETCH(bool, startedBefore);
    QFETCH(int, enables);
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QFETCH(QString, symbol);

    ConsentScreen screen;
    screen.rig.bridge.reading = readingBefore;
    screen.rig.bridge.enableFails = enableFails;
    if (startedBefore)
        screen.rig.bridge.restartNeeded.insert(firefox);
    screen.rig.run(1);
    QVERIFY(screen.rowShown());
    QCOMPARE(screen.row()->mode(), BrowserConsentRow::Mode::ask);
    QCOMPARE(screen.row()->text(), QStringLiteral("Can I peek at Firefox ESR's tab address? Domain only."));
    QCOMPARE(screen.row()->symbol(), QStringLiteral("globe"));
    QCOMPARE(screen.links(), (QStringList { QStringLiteral("Allow"), QStringLiteral("Don't allow") }));
    // Nothing may be read before the user has answered.
    QCOMPARE(screen.rig.bridge.reads.value(firefox), 0);

    // Turns null if the row is deleted, which tells a row that changed its words from one that was
    // replaced.
    const QPointer<BrowserConsentRow> asked = screen.row();
    asked->allowButton()->click();
    // The answer may arrive through the event loop, so the test waits for the question to close
    // before it looks at the outcome.
    QTRY_VERIFY(!screen.model.browserNeedingConsent());
    // Asked through a new BrowserConsent on the same settings, so the answer must have reached the
    // settings.
    QCOMPARE(BrowserConsent(*screen.rig.settings).remembered(firefox), std::optional<qint32>(Automation::allowed));
    QCOMPARE(screen.rig.bridge.enables, enables);

    if (text.isEmpty()) {
        QVERIFY(!screen.row());
        QVERIFY(!screen.model.browserTrouble());
        // Read at the very next tick, without waiting for the cached question to run out.
        screen.rig.run(1);
        QCOMPARE(screen.model.context()->domain, QStringLiteral("reddit.com"));
        QVERIFY(!screen.row());
        return;
    }
    // The row the user pressed stays where it is and says what is still needed.
    QVERIFY(asked);
    QVERIFY(screen.row() == asked.data());
    QVERIFY(screen.rowShown());
    QCOMPARE(screen.row()->text(), text);
    QCOMPARE(screen.links(), links);
    QCOMPARE(screen.row()->symbol(), symbol);
    // And keeps saying it at the ticks that follow, while nothing can be read.
    screen.rig.run(20);
    QVERIFY(asked && screen.row() == asked.data());
    QCOMPARE(screen.row()->text(), text);
    QCOMPARE(screen.model.context()->domain, std::nullopt);
}

// The bridge fails for Allow and succeeds for Try again. The consent stays given in between, so
// the retry needs no second question.
void TestBrowserConsentRow::tryingAgainSwitchesReadingOn()
{
    ConsentScreen screen;
    screen.rig.bridge.reading = false;
    screen.rig.bridge.enableFails = true;
    screen.rig.run(1);
    QVERIFY(screen.row());
    screen.row()->allowButton()->click();
    QTRY_VERIFY(!screen.model.browserNeedingConsent());
    QVERIFY(screen.row());
    QCOMPARE(screen.row()->mode(), BrowserConsentRow::Mode::switchedOff);

    screen.rig.bridge.enableFails = false;
    screen.row()->retryButton()->click();
    QTRY_VERIFY(!screen.row());
    // One failed attempt from Allow and one that worked from Try again.
    QCOMPARE(screen.rig.bridge.enables, 2);
    screen.rig.run(1);
    QCOMPARE(screen.model.context()->domain, QStringLiteral("reddit.com"));
}

void TestBrowserConsentRow::refusalKeepsTheRowAway()
{
    ConsentScreen screen;
    // With reading off an allowed browser would show the switched-off line, so a row that stays
    // away shows that a refusal silences that too.
    screen.rig.bridge.reading = false;
    screen.rig.run(1);
    QVERIFY(screen.row());
    screen.row()->refuseButton()->click();
    QTRY_VERIFY(!screen.row());
    QCOMPARE(BrowserConsent(*screen.rig.settings).remembered(firefox), std::optional<qint32>(Automation::denied));

    // Neither back at later ticks nor after the browser left the front and came back.
    screen.rig.run(20);
    screen.showEditor();
    screen.rig.run(1);
    screen.showFirefox();
    screen.rig.run(20);
    QVERIFY(!screen.row());
    QVERIFY(!screen.model.browserTrouble());
    QCOMPARE(screen.rig.bridge.reads.value(firefox), 0);
    QCOMPARE(screen.rig.bridge.enables, 0);
}

void TestBrowserConsentRow::troubleFollowsTheFrontAndEndsWithTheRestart()
{
    ConsentScreen screen;
    // The consent is in the settings before the first look, so the row opens on the trouble
    // without having asked.
    screen.rig.settings->setBrowserConsent({ { firefox, Automation::allowed } });
    screen.rig.bridge.restartNeeded.insert(firefox);
    screen.rig.run(1);
    QVERIFY(screen.rowShown());
    QCOMPARE(screen.row()->mode(), BrowserConsentRow::Mode::restart);

    screen.showEditor();
    screen.rig.run(1);
    QVERIFY(!screen.row());
    screen.showFirefox();
    screen.rig.run(1);
    QCOMPARE(screen.row()->mode(), BrowserConsentRow::Mode::restart);

    // Restarted: the host is read and the line goes.
    screen.rig.bridge.restartNeeded.clear();
    // An earlier result is reused for reuseMs, so the clock has to pass that before the bridge is
    // asked again. The clock counts in seconds, hence the division.
    screen.rig.clock.advance(BrowserReader::reuseMs / 1000);
    screen.rig.run(1);
    QCOMPARE(screen.model.context()->domain, QStringLiteral("reddit.com"));
    QVERIFY(!screen.row());
    QVERIFY(!screen.model.browserTrouble());
}

void TestBrowserConsentRow::answerOutsideASessionLeavesTheOldFrontAlone()
{
    ConsentScreen screen;
    screen.rig.bridge.reading = false;
    // During a session this would lead to the restart line after Allow, so the missing trouble
    // below comes from the phase.
    screen.rig.bridge.restartNeeded.insert(firefox);
    screen.rig.run(1);
    QVERIFY(screen.model.browserNeedingConsent());
    screen.model.endSession(false);
    QVERIFY(screen.model.phase() != Phase::focus);

    // Allowed from elsewhere (the settings) between sessions: the browser last seen in front is
    // no longer in front as far as anyone knows, so nothing is said about it.
    screen.model.permissions().requestBrowser(firefox);
    QTRY_VERIFY(!screen.model.browserNeedingConsent());
    QCOMPARE(screen.model.browserTrouble(), std::nullopt);
    // The answer still takes effect: reading is switched on though nothing is said.
    QCOMPARE(screen.rig.bridge.enables, 1);
}

// The rows from "never asked" on have both troubles at hand, reading off and a browser started
// before, and lack one condition each, so their answer of none comes from that condition alone.
// Where both troubles count, reading that is off goes first, and the bridge is not asked about a
// restart.
void TestBrowserConsentRow::troubleNeedsAnAllowedReadableBrowserWithoutAHost_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<int>("answer"); // 1 allowed, 0 refused, -1 never asked
    QTest::addColumn<bool>("hosts"); // the browser-domain setting
    QTest::addColumn<bool>("readsTabs");
    QTest::addColumn<bool>("reading");
    QTest::addColumn<bool>("startedBefore");
    QTest::addColumn<int>("trouble"); // -1 none, else the kind
    QTest::addColumn<bool>("restartAsked"); // whether the bridge was asked about a restart

    const int none = -1;
    // The kinds travel as int so that -1 can stand for no trouble.
    const int restart = int(ReadingTrouble::Kind::restart);
    const int off = int(ReadingTrouble::Kind::switchedOff);
    // A browser whose host is read costs the bridge no further question.
    QTest::newRow("read fine") << firefox << 1 << true << true << true << false << none << false;
    QTest::newRow("started before") << firefox << 1 << true << true << true << true << restart << true;
    QTest::newRow("reading off") << firefox << 1 << true << true << false << true << off << false;
    QTest::newRow("never asked") << firefox << -1 << true << true << false << true << none << false;
    QTest::newRow("refused") << firefox << 0 << true << true << false << true << none << false;
    QTest::newRow("hosts not read") << firefox << 1 << false << true << false << true << none << false;
    QTest::newRow("no bridge") << firefox << 1 << true << false << false << true << none << false;
    QTest::newRow("title-only browser") << QStringLiteral("app.zen-browser.zen") << 1 << true << true << false << true
                                        << none << false;
}

void TestBrowserConsentRow::troubleNeedsAnAllowedReadableBrowserWithoutAHost()
{
    QFETCH(QString, appId);
    QFETCH(int, answer);
    QFETCH(bool, hosts);
    QFETCH(bool, readsTabs);
    QFETCH(bool, reading);
    QFETCH(bool, startedBefore);
    QFETCH(int, trouble);
    QFETCH(bool, restartAsked);

    ModelRig rig;
    // Made before build(), so the consent and the browser-domain setting are there when the model
    // is built.
    SettingsStore &settings = rig.makeSettings();
    if (answer >= 0)
        settings.setBrowserConsent({ { appId, answer == 1 ? Automation::allowed : Automation::denied } });
    settings.setTrackBrowserDomains(hosts);
    AppModel &model = rig.build();
    rig.bridge.open(appId, reddit);
    rig.bridge.readsTabs = readsTabs;
    rig.bridge.reading = reading;
    if (startedBefore)
        rig.bridge.restartNeeded.insert(appId);
    model.startSession(QStringLiteral("Write"), 25, {}, {}, SessionOrigin::typed, {});
    rig.front.activate(frontWindowInfo(7, appId, QStringLiteral("Browser"), QStringLiteral("Reddit")));
    rig.run(2);

    if (trouble < 0)
        QCOMPARE(model.browserTrouble(), std::nullopt);
    else
        QCOMPARE(model.browserTrouble(), std::optional(ReadingTrouble { appId, ReadingTrouble::Kind(trouble) }));
    QCOMPARE(rig.bridge.restartChecks > 0, restartAsked);
}

// Consent lasts beyond a run of the program, the switch may not: an allowed browser brings reading
// back on at start, and without a yes nothing is switched on.
void TestBrowserConsentRow::readingIsSwitchedOnAgainAtStart_data()
{
    QTest::addColumn<int>("answer"); // 1 allowed, 0 refused, -1 never asked
    QTest::addColumn<bool>("reading");
    QTest::addColumn<int>("enables");

    QTest::newRow("allowed, reading off") << 1 << false << 1;
    QTest::newRow("allowed, reading on") << 1 << true << 0;
    QTest::newRow("refused") << 0 << false << 0;
    QTest::newRow("never asked") << -1 << false << 0;
}

void TestBrowserConsentRow::readingIsSwitchedOnAgainAtStart()
{
    QFETCH(int, answer);
    QFETCH(bool, reading);
    QFETCH(int, enables);

    ModelRig rig;
    if (answer >= 0)
        rig.makeSettings().setBrowserConsent(
            { { QStringLiteral("chromium"), answer == 1 ? Automation::allowed : Automation::denied } });
    AppModel &model = rig.build();
    rig.bridge.reading = reading;
    QCOMPARE(rig.bridge.enables, 0); // not before the model starts
    model.start();
    QCOMPARE(rig.bridge.enables, enables);
    // A successful switch leaves the fake reading; in the refused and never asked rows neither
    // side holds, and reading has to stay off.
    QCOMPARE(rig.bridge.reading, reading || enables > 0);
}

QTEST_MAIN(TestBrowserConsentRow)
#include "TestBrowserConsentRow.moc"
