/*
 * Tests the advanced settings pane against a model built on fakes, with the desktop launcher and
 * the onboarding callback replaced through static setters of the pane. Each test makes its own
 * pane, changes the model or a fake, or clicks a button found by object name, and then reads the
 * labels back. Browsers are real desktop entries written below the rig's storage folder, while
 * whether they run and whether access is granted are set on the rig. Browser lists arrive later
 * through a signal, so those tests wait, whereas the access, rule and event texts are compared
 * without waiting. The static setters outlast a single test, so init sets them and cleanup takes
 * them back.
 */
#include "settings/AdvancedPane.h"
#include "settings/SettingsView.h"

#include "engine/EngineFakes.h"
#include "engine/Fmt.h"
#include "platform/fake/FakeDesktopLauncher.h"
#include "platform/linux/LinuxSession.h"
#include "sensing/Automation.h"
#include "sensing/BrowserConsent.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestAdvancedPane : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void browserRowTexts_data();
    void browserRowTexts();
    void rowsOfTheInstalledBrowsers();
    void noBrowsersAndTheSettingsButton_data();
    void noBrowsersAndTheSettingsButton();
    void accessStatusAndTheWaylandSentence();
    void learnedRulesAndTheirReset();
    void theEventStream();
    void showOnboardingAgain();
    void theSettingsWindowShowsThePane();

private:
    void install(const QString &id, const QByteArray &name);
    // The path install writes to and also the one the launcher is expected to be given: "firefox"
    // ends in /data/applications/firefox.desktop.
    QString entryPath(const QString &id) const
    {
        return m_rig->storage.root() + QStringLiteral("/data/applications/") + id + QStringLiteral(".desktop");
    }
    static QWidget *row(AdvancedPane &pane, const QString &id);
    static QString text(QWidget *row, const QString &name);
    static QPushButton *button(QWidget *parent, const QString &name);
    static QStringList texts(AdvancedPane &pane, const QString &name);

    std::unique_ptr<ModelRig> m_rig;
    AppModel *m_model = nullptr;
    // A member rather than a local, since the pane class keeps a pointer to it from init to
    // cleanup.
    FakeDesktopLauncher m_launcher;
    int m_onboardings = 0;
};

void TestAdvancedPane::init()
{
    // Comes first because the search path set next lies inside this rig's storage folder.
    m_rig = std::make_unique<ModelRig>();
    // Only the entries a test writes are installed.
    qputenv("XDG_DATA_DIRS", (m_rig->storage.root() + QStringLiteral("/system")).toUtf8());
    // Built only after XDG_DATA_DIRS has been pointed into the rig's folder, so nothing read while
    // the model is made can come from the machine's own applications.
    m_model = &m_rig->build();
    // Assigning a fresh fake clears what the last test started, opened or set, and leaves the
    // object at the same address.
    m_launcher = FakeDesktopLauncher();
    AdvancedPane::setLauncher(&m_launcher);
    m_onboardings = 0;
    AdvancedPane::setShowOnboarding([this] { ++m_onboardings; });
}

void TestAdvancedPane::cleanup()
{
    // Both hooks are static and refer to this test object, so they are taken back here and no
    // later pane can call into it. The panes are locals of the tests and are gone by now.
    AdvancedPane::setLauncher(nullptr);
    AdvancedPane::setShowOnboarding({});
    m_rig.reset();
}

// Writes a minimal desktop entry, with the id as its command, and has the entries read again so
// that the new one is known before a pane is made. A failed QVERIFY in here returns from this
// helper only, and the calling test goes on, already marked as failed.
void TestAdvancedPane::install(const QString &id, const QByteArray &name)
{
    QDir().mkpath(m_rig->storage.root() + QStringLiteral("/data/applications"));
    QFile file(entryPath(id));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + id.toUtf8() + "\n");
    // Closed before the entries are read again, so that the text is in the file and not still in
    // QFile's buffer.
    file.close();
    QVERIFY(readEntriesAgain());
}

// All rows share one object name and are told apart by their browserId property. Returns null when
// the browser has no row, which text() and button() accept.
QWidget *TestAdvancedPane::row(AdvancedPane &pane, const QString &id)
{
    for (QWidget *row : pane.findChildren<QWidget *>(QStringLiteral("browserRow"))) {
        if (row->property("browserId").toString() == id)
            return row;
    }
    return nullptr;
}

// A missing row or label gives "(none)", so a comparison fails with readable text instead of a
// crash. A label that is there but empty gives an empty string, which keeps the two cases apart.
QString TestAdvancedPane::text(QWidget *row, const QString &name)
{
    auto *label = row ? row->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("(none)");
}

// Null when the parent or the button is missing. Tests that expect no button rely on that.
QPushButton *TestAdvancedPane::button(QWidget *parent, const QString &name)
{
    return parent ? parent->findChild<QPushButton *>(name) : nullptr;
}

// The texts come in the order of the pane's children, so comparing with a list checks the order as
// well as the words.
QStringList TestAdvancedPane::texts(AdvancedPane &pane, const QString &name)
{
    QStringList shown;
    for (QLabel *label : pane.findChildren<QLabel *>(name))
        shown << label->text();
    return shown;
}

void TestAdvancedPane::browserRowTexts_data()
{
    // An empty `action` means the row has no button, and an empty `restart` means it has no
    // restart label.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("needsRestart");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("restart");
    QTest::newRow("allowed") << 0 << false << "Allowed"
                             << "Don't allow"
                             << "";
    QTest::newRow("allowed, started too early") << 0 << true << "Allowed"
                                                << "Don't allow"
                                                << "Restart Chromium so ZU! can see its tabs.";
    QTest::newRow("denied") << -1743 << false << "Denied"
                            << "Allow"
                            << "";
    QTest::newRow("not asked") << -1744 << false << "Not asked yet"
                               << "Allow"
                               << "";
    QTest::newRow("not running") << -600 << false << "Not running"
                                 << "Open"
                                 << "";
    // Only an allowed browser is ever read, so only it can need a restart.
    QTest::newRow("not running, restart flag") << -600 << true << "Not running"
                                               << "Open"
                                               << "";
    // A status without wording of its own is shown as its number, below or above zero: 42 gives
    // "Unavailable (42)". Such a row offers no action.
    QTest::newRow("an error") << -1 << false << "Unavailable (-1)"
                              << ""
                              << "";
    QTest::newRow("a positive code") << 42 << false << "Unavailable (42)"
                                     << ""
                                     << "";
}

// Checks the wording twice from one BrowserInfo: first from the functions that make the texts,
// then from the row the pane draws, so a failure tells which of the two is off.
void TestAdvancedPane::browserRowTexts()
{
    QFETCH(int, status);
    QFETCH(bool, needsRestart);
    QFETCH(QString, shown);
    QFETCH(QString, action);
    QFETCH(QString, restart);
    const Permissions::BrowserInfo info { QStringLiteral("chromium"), QStringLiteral("Chromium"),
        QStringLiteral("/usr/share/applications/chromium.desktop"), status, needsRestart };
    QCOMPARE(Automation::describe(status), shown);
    QCOMPARE(AdvancedTexts::actionTitle(AdvancedTexts::browserAction(info)), action);
    QCOMPARE(AdvancedTexts::restartLine(info), restart);

    // The row draws the same.
    AdvancedPane pane(*m_model);
    // Hands the pane its list directly, so no entry has to be installed and no signal awaited.
    pane.stageBrowsers({ info });
    QWidget *drawn = row(pane, QStringLiteral("chromium"));
    QVERIFY(drawn);
    QCOMPARE(text(drawn, QStringLiteral("name")), QStringLiteral("Chromium"));
    QCOMPARE(text(drawn, QStringLiteral("status")), shown);
    QPushButton *offered = button(drawn, QStringLiteral("action"));
    // No button is read as an empty title, which matches the empty `action` of the rows that offer
    // nothing.
    QCOMPARE(offered ? offered->text() : QString(), action);
    QCOMPARE(drawn->findChild<QLabel *>(QStringLiteral("restart")) != nullptr, !restart.isEmpty());
    // This pane is never shown, so none of its children is visible. isHidden() still tells whether
    // the label itself was hidden.
    QVERIFY(pane.findChild<QLabel *>(QStringLiteral("noBrowsers"))->isHidden());
}

void TestAdvancedPane::rowsOfTheInstalledBrowsers()
{
    // Installed in an order that is not the sorted one, so the check of the ids below means
    // something. The text editor is there to be left out of the list.
    install(QStringLiteral("google-chrome"), "Google Chrome");
    install(QStringLiteral("firefox"), "Firefox");
    install(QStringLiteral("chromium"), "Chromium");
    install(QStringLiteral("org.gnome.TextEditor"), "Text Editor");
    // Gives each browser a different status: Chromium runs but has no answer, Firefox runs and was
    // allowed, and Chrome does not run.
    m_rig->bridge.running = { QStringLiteral("chromium"), QStringLiteral("firefox") };
    BrowserConsent(m_model->settings()).setConsent(QStringLiteral("firefox"), true);

    AdvancedPane pane(*m_model);
    // Connected before show(), so the signal caused by showing the pane cannot be missed.
    QSignalSpy listed(&m_model->permissions(), &Permissions::browsersChanged);
    pane.show();
    // Coming on screen reads the list again.
    QVERIFY(listed.wait(1000));
    QStringList ids;
    for (QWidget *shown : pane.findChildren<QWidget *>(QStringLiteral("browserRow")))
        ids << shown->property("browserId").toString();
    // By id, not by name.
    QCOMPARE(ids, (QStringList { "chromium", "firefox", "google-chrome" }));
    QCOMPARE(text(row(pane, "chromium"), "status"), QStringLiteral("Not asked yet"));
    QCOMPARE(text(row(pane, "firefox"), "status"), QStringLiteral("Allowed"));
    QCOMPARE(text(row(pane, "google-chrome"), "status"), QStringLiteral("Not running"));
    QVERIFY(pane.findChild<QLabel *>(QStringLiteral("noBrowsers"))->isHidden());

    // "Open" starts the browser from its entry; the row keeps its status until a refresh.
    button(row(pane, "google-chrome"), "action")->click();
    QCOMPARE(m_launcher.started, QStringList { entryPath(QStringLiteral("google-chrome")) });
    // Gives a queued refresh the chance to arrive. The count staying at 1 then shows that "Open"
    // did not cause one.
    QCoreApplication::processEvents();
    QCOMPARE(text(row(pane, "google-chrome"), "status"), QStringLiteral("Not running"));
    QCOMPARE(listed.size(), 1);

    // "Allow" keeps the answer, and the list comes back by itself with the new status.
    button(row(pane, "chromium"), "action")->click();
    // The row is looked up again at each try, so no pointer is kept to a row that may be replaced
    // when the list returns.
    QTRY_COMPARE(text(row(pane, "chromium"), "status"), QStringLiteral("Allowed"));
    QCOMPARE(button(row(pane, "chromium"), "action")->text(), QStringLiteral("Don't allow"));

    // "Don't allow" is the way back.
    button(row(pane, "firefox"), "action")->click();
    // A refusal is kept as an answer: the status becomes "Denied" and does not fall back to "Not
    // asked yet".
    QTRY_COMPARE(text(row(pane, "firefox"), "status"), QStringLiteral("Denied"));
    QCOMPARE(button(row(pane, "firefox"), "action")->text(), QStringLiteral("Allow"));

    // "Refresh" reads the list again: the browser started meanwhile now shows.
    m_rig->bridge.running.insert(QStringLiteral("google-chrome"));
    // Allowing and refusing may have sent the signal already, so the refresh is measured against
    // the count just before the click.
    const qsizetype before = listed.size();
    button(&pane, QStringLiteral("refreshBrowsers"))->click();
    QTRY_VERIFY(listed.size() > before);
    QCOMPARE(text(row(pane, "google-chrome"), "status"), QStringLiteral("Not asked yet"));
}

void TestAdvancedPane::noBrowsersAndTheSettingsButton_data()
{
    QTest::addColumn<bool>("pageAvailable");
    QTest::newRow("a desktop with an accessibility page") << true;
    QTest::newRow("no such page") << false;
}

void TestAdvancedPane::noBrowsersAndTheSettingsButton()
{
    QFETCH(bool, pageAvailable);
    // Set before the pane is made, so the pane never sees the other value. Nothing is installed in
    // this test, which leaves the browser list empty.
    m_launcher.pageAvailable = pageAvailable;
    AdvancedPane pane(*m_model);
    QSignalSpy listed(&m_model->permissions(), &Permissions::browsersChanged);
    pane.show();
    QVERIFY(listed.wait(1000));
    QVERIFY(pane.findChildren<QWidget *>(QStringLiteral("browserRow")).isEmpty());
    QLabel *none = pane.findChild<QLabel *>(QStringLiteral("noBrowsers"));
    QVERIFY(none->isVisible());
    QCOMPARE(none->text(),
        QStringLiteral("No supported browsers found. Chrome, Chromium, Brave, Edge, Vivaldi, Opera and Firefox can "
                       "share their tab's domain."));
    QVERIFY(button(&pane, QStringLiteral("refreshBrowsers")));
    QPushButton *settings = button(&pane, QStringLiteral("openAccessibilitySettings"));
    // Without such a page the button must not exist at all; being hidden or disabled would not do.
    QCOMPARE(settings != nullptr, pageAvailable);
    if (settings) {
        QCOMPARE(settings->text(), QStringLiteral("Open Accessibility settings"));
        settings->click();
        QVERIFY(m_launcher.opened == QList<DesktopLauncher::Page> { DesktopLauncher::Page::accessibility });
    }
    // No desktop page lets one program read the windows of others: section one has no such button.
    QVERIFY(button(&pane, QStringLiteral("requestAccess")));
    // Looks through every button of the pane by its text, so the button would be found under any
    // object name.
    for (QPushButton *shown : pane.findChildren<QPushButton *>())
        QVERIFY(shown->text() != QStringLiteral("Open System Settings"));
}

void TestAdvancedPane::accessStatusAndTheWaylandSentence()
{
    AdvancedPane pane(*m_model);
    pane.show();
    // These three labels are fetched once and read to the end of the test, so the pane has to
    // change them in place and not replace them.
    QLabel *status = pane.findChild<QLabel *>(QStringLiteral("accessText"));
    QLabel *icon = pane.findChild<QLabel *>(QStringLiteral("accessIcon"));
    QLabel *reason = pane.findChild<QLabel *>(QStringLiteral("accessReason"));
    QCOMPARE(status->text(), QStringLiteral("Granted"));
    QCOMPARE(icon->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
    QVERIFY(reason->isHidden());

    // On Wayland the pane says why windows cannot be watched there.
    QProcessEnvironment wayland;
    // A local environment handed to the function that words the reason. The process's own
    // variables stay as they are.
    wayland.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    // Both displays are set, as in a Wayland session that also serves X11 programs, and the
    // Wayland sentence is still the one expected.
    wayland.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    m_rig->trust.trusted = false;
    m_rig->trust.untrustedReason = LinuxSession::untrustedReason(wayland);
    // Changing the fake tells nobody, so the model has to be asked to read the trust again before
    // the labels can follow.
    m_model->permissions().refreshAccessibility();
    QCOMPARE(status->text(), QStringLiteral("Not granted"));
    QCOMPARE(icon->property("symbol").toString(), QStringLiteral("exclamationmark.circle"));
    QVERIFY(reason->isVisible());
    QCOMPARE(reason->text(),
        QStringLiteral("This is a Wayland session, where one program cannot see the windows of others. ZU! can only "
                       "watch the window in front on an X11 session."));

    // "Request access" reads the trust again.
    m_rig->trust.trusted = true;
    // The trust is back but nothing has been refreshed, so only the click can turn the text to
    // "Granted".
    button(&pane, QStringLiteral("requestAccess"))->click();
    QCOMPARE(status->text(), QStringLiteral("Granted"));
    QVERIFY(reason->isHidden());
}

void TestAdvancedPane::learnedRulesAndTheirReset()
{
    LearnedRules &learned = m_model->learned();
    // Made before any rule is learned, so the counts below show that an open pane follows the
    // rules as they change.
    AdvancedPane pane(*m_model);
    QLabel *count = pane.findChild<QLabel *>(QStringLiteral("ruleCount"));
    QPushButton *reset = button(&pane, QStringLiteral("resetRules"));
    QCOMPARE(count->text(), QStringLiteral("0"));
    QVERIFY(texts(pane, QStringLiteral("rule")).isEmpty());
    QVERIFY(!reset->isEnabled());

    learned.learn(QStringLiteral("domain:figma.com"), QStringLiteral("Design the onboarding"));
    learned.learn(QStringLiteral("app:org.gnome.Terminal"), QStringLiteral("Fix deploy script"));
    // Saved now so that learned.json exists before the reset. Otherwise its absence at the end
    // would prove nothing.
    QVERIFY(learned.saveIfNeeded());
    QVERIFY(m_rig->storage.exists(QStringLiteral("learned.json")));
    // A second file in the same storage, there to show that the reset removes only the rules.
    m_rig->storage.write(QStringLiteral("jar.json"), "[]");
    QCOMPARE(count->text(), QStringLiteral("2"));
    QStringList lines;
    // The expected lines are built from the rules themselves, so this test does not fix which
    // words are kept from a title. The key and the arrow of the first line are checked separately.
    for (const LearnedRule &rule : learned.rules())
        lines << rule.key + QStringLiteral("  ←  ") + rule.words.join(QStringLiteral(", "));
    QCOMPARE(texts(pane, QStringLiteral("rule")), lines);
    QVERIFY(lines.first().startsWith(QStringLiteral("domain:figma.com  ←  ")));
    QVERIFY(reset->isEnabled());

    reset->click();
    QVERIFY(learned.rules().isEmpty());
    QCOMPARE(count->text(), QStringLiteral("0"));
    // Widgets given to deleteLater are still found by findChildren until their delete event is
    // handled, and no event loop runs here, so those events are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(texts(pane, QStringLiteral("rule")).isEmpty());
    QVERIFY(!reset->isEnabled());
    QVERIFY(!m_rig->storage.exists(QStringLiteral("learned.json")));
    // Nothing else goes.
    QVERIFY(m_rig->storage.exists(QStringLiteral("jar.json")));
}

void TestAdvancedPane::theEventStream()
{
    AdvancedPane pane(*m_model);
    pane.show();
    QLabel *none = pane.findChild<QLabel *>(QStringLiteral("noEvents"));
    QVERIFY(none->isVisible());
    QCOMPARE(none->text(), QStringLiteral("Start a session to see exactly what ZU! sees. Kept in memory only."));

    // 45 events, newest first: only the newest 40 show, the newest on top.
    QList<DebugEvent> events;
    const QDateTime start = m_rig->clock.now();
    // Counts down so that the newest event comes first: index 0 is App 44 and index n is App 44 -
    // n. The fortieth row, index 39, is therefore App 5, and App 4 to App 0 are cut off.
    for (int i = 44; i >= 0; --i) {
        DebugEvent event;
        event.id = QUuid::createUuid();
        event.time = start.addSecs(i * 60);
        event.app = QStringLiteral("App %1").arg(i);
        // Odd numbers have no detail, so the first two rows, App 44 and App 43, cover both cases.
        event.detail = i % 2 ? QString() : QStringLiteral("youtube.com · Cats");
        // Multiples of three are distracting. Among the forty rows shown these are App 42 down to
        // App 6, thirteen in all, so both colours occur.
        event.verdict = i % 3 == 0 ? QStringLiteral("distracting · YouTube") : QStringLiteral("relevant");
        events.append(event);
    }
    // Turns the second event, App 43, into one with a verdict that is neither of the two used in
    // the loop. It must be drawn as quietly as a relevant one.
    events[1].verdict = QStringLiteral("cleanup");
    events[1].app = QStringLiteral("ZU!");
    m_model->setDebugEvents(events);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(none->isHidden());
    const QList<QWidget *> rows = pane.findChildren<QWidget *>(QStringLiteral("event"));
    QCOMPARE(rows.size(), 40);
    QCOMPARE(text(rows.first(), "app"), QStringLiteral("App 44"));
    QCOMPARE(text(rows.last(), "app"), QStringLiteral("App 5"));
    QCOMPARE(text(rows.first(), "time"), Fmt::time(events.first().time));
    // The detail line only where there is one.
    QCOMPARE(text(rows.at(0), "detail"), QStringLiteral("youtube.com · Cats"));
    QCOMPARE(text(rows.at(1), "detail"), QStringLiteral("(none)"));
    // Distractions in red, everything else quiet.
    for (QWidget *shown : rows) {
        auto *verdict = shown->findChild<QLabel *>(QStringLiteral("verdict"));
        // Compares two truths, so it fails both for a distraction that is not red and for a red
        // verdict that is no distraction.
        QCOMPARE(verdict->styleSheet().contains(QStringLiteral("#d7261e")),
            verdict->text().startsWith(QStringLiteral("distracting")));
    }
    QCOMPARE(text(rows.at(1), "verdict"), QStringLiteral("cleanup"));
    QCOMPARE(text(rows.at(1), "app"), QStringLiteral("ZU!"));

    // Emptying the list has to remove the rows and also bring the hint about starting a session
    // back.
    m_model->setDebugEvents({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(pane.findChildren<QWidget *>(QStringLiteral("event")).isEmpty());
    QVERIFY(none->isVisible());
}

void TestAdvancedPane::showOnboardingAgain()
{
    AdvancedPane pane(*m_model);
    QPushButton *again = button(&pane, QStringLiteral("showOnboarding"));
    QCOMPARE(again->text(), QStringLiteral("Show onboarding again"));
    // The click reaches the callback set in init, which counts. Exactly one call is expected, so a
    // button connected twice would fail.
    again->click();
    QCOMPARE(m_onboardings, 1);
}

void TestAdvancedPane::theSettingsWindowShowsThePane()
{
    // Chosen before the view is made, so the view has to open on this pane by itself. The cast
    // gives null for a form of another class, which fails the check.
    m_model->setSettingsPane(SettingsPane::advanced);
    SettingsView view(*m_model);
    QVERIFY(qobject_cast<AdvancedPane *>(view.form()));
}

// Runs the slots in the order they are declared, each with its own init and cleanup, so none of
// them depends on an earlier one.
QTEST_MAIN(TestAdvancedPane)
#include "TestAdvancedPane.moc"
