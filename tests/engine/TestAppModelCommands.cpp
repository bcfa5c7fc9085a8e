#include "EngineFakes.h"

#include "storage/HistoryStore.h"
#include "storage/JarStore.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Puts the model into the phase a row starts from. A break follows a named session, so a stop
// that wrongly went on to the next session would have a task to go on with.
void enter(AppModel &model, const QString &phase)
{
    // The idle phase has no branch: the model stays as it was built, and the comparison at the end
    // confirms it.
    if (phase == u"focus") {
        model.startSession(
            QStringLiteral("Old task"), 45, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    } else if (phase == u"rest") {
        model.startSession(
            QStringLiteral("Old task"), 45, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        model.startBreak();
    } else if (phase == u"complete") {
        // The completion screen needs breadcrumbs to be on, so the caller has to switch them on
        // before asking for this phase.
        model.startSession(QString(), 0, std::nullopt, std::nullopt, SessionOrigin::justGo, std::nullopt);
        model.endSession(true);
    }
    // QCOMPARE returns only from this helper when it fails. The calling test is marked as failed
    // but still runs on from whatever phase the model reached.
    QCOMPARE(toString(model.phase()), phase);
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data. Every run builds its
// own rig on the stack, so no row depends on one before it.
class TestAppModelCommands : public QObject
{
    Q_OBJECT

private slots:
    void links_data();
    void links();
    void performObeysTheAutomationSwitchToo();
    void openNeedsTheStatusItem_data();
    void openNeedsTheStatusItem();
    void paperclipIsNoCommand_data();
    void paperclipIsNoCommand();
    void focusFilter_data();
    void focusFilter();
};

void TestAppModelCommands::links_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("automation");
    QTest::addColumn<QString>("phase");
    // Sessions and breaks are expected as increases over the counts taken after the setup, not as
    // totals for the day.
    QTest::addColumn<int>("started");
    QTest::addColumn<int>("breaks");
    // Task, minutes and origin are compared only when a session was started; rows that start none
    // leave them empty or 0.
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<int>("jar");
    QTest::addColumn<bool>("cue");

    // Each link twice: obeyed with automation on, and with it off nothing at all happens.
    const auto row = [](const char *name, const QString &from, const char *link, const QString &phase, int started,
                         int breaks, const QString &task, int minutes, const QString &origin, int jar, bool cue) {
        // The values must be streamed in the order of the columns above, with matching types,
        // because Qt Test pairs them by position.
        QTest::addRow("on: %s", name) << from << QString::fromUtf8(link) << true << phase << started << breaks << task
                                      << minutes << origin << jar << cue;
        // With automation off the expected phase is the starting one and every count is 0, so the
        // row's own expectations are dropped on purpose.
        QTest::addRow("off: %s", name) << from << QString::fromUtf8(link) << false << from << 0 << 0 << QString() << 0
                                       << QString() << 0 << false;
    };
    const QString idle = QStringLiteral("idle"), focus = QStringLiteral("focus"), rest = QStringLiteral("rest"),
                  complete = QStringLiteral("complete");
    const QString write = QStringLiteral("Write intro"), automation = QStringLiteral("automation"),
                  justGo = QStringLiteral("justGo");

    row("start with minutes", idle, "zy://start?task=Write%20intro&minutes=45", focus, 1, 0, write, 45, automation, 0,
        false);
    // The 30 is the default length that links() stores in the settings before it builds the model.
    row("start without minutes takes the default", idle, "zy://start?task=Write%20intro", focus, 1, 0, write, 30,
        automation, 0, false);
    // Here the task comes from the path instead of the query. An explicit 0 must stay 0 and not be
    // taken for a missing value, which would give 30.
    row("start with minutes 0 is an open timer", idle, "zy://start/Write%20intro?minutes=0", focus, 1, 0, write, 0,
        automation, 0, false);
    // A length beyond the range is cut to the limit, not refused: 900 becomes 600 and the session
    // still starts.
    row("start beyond the range", idle, "zy://start?task=Write%20intro&minutes=900", focus, 1, 0, write, 600,
        automation, 0, false);
    row("start replaces a session", focus, "zy://start?task=Write%20intro&minutes=45", focus, 1, 0, write, 45,
        automation, 0, false);
    row("start during a break", rest, "zy://START?task=Write%20intro", focus, 1, 0, write, 30, automation, 0, false);
    row("start without a task", idle, "zy://start?minutes=30", idle, 0, 0, QString(), 0, QString(), 0, false);
    // The session from this link has no task, an open timer and the justGo origin, although it
    // arrived through automation like the start links.
    row("go", idle, "zy://go", focus, 1, 0, QString(), 0, justGo, 0, false);
    row("go during a session", focus, "zy://go", focus, 1, 0, QString(), 0, justGo, 0, false);
    row("go during a break", rest, "zy://go", focus, 1, 0, QString(), 0, justGo, 0, false);
    row("break", idle, "zy://break", rest, 0, 1, QString(), 0, QString(), 0, false);
    row("break during a session", focus, "zy://break", rest, 0, 1, QString(), 0, QString(), 0, false);
    // A second break link is not ignored: the phase stays the same, but one more break is counted.
    row("break during a break", rest, "zy://break", rest, 0, 1, QString(), 0, QString(), 0, false);
    // Ended with the wrap-up: breadcrumbs are on, so the completion screen follows.
    row("stop during a session", focus, "zy://stop", complete, 0, 0, QString(), 0, QString(), 0, false);
    row("end during a session", focus, "zy://End", complete, 0, 0, QString(), 0, QString(), 0, false);
    // The break ends without going on to the task before it.
    row("stop during a break", rest, "zy://stop", idle, 0, 0, QString(), 0, QString(), 0, false);
    row("stop when idle", idle, "zy://stop", idle, 0, 0, QString(), 0, QString(), 0, false);
    row("stop on the completion screen", complete, "zy://stop", complete, 0, 0, QString(), 0, QString(), 0, false);
    row("jar", idle, "zy://jar?text=call%20back", idle, 0, 0, QString(), 0, QString(), 1, true);
    row("jar during a session", focus, "zy://jar/call%20back", focus, 0, 0, QString(), 0, QString(), 1, true);
    // A link's thought is cleaned as the command line's: one of only a line break is empty, and
    // an empty thought is no command at all (no cue).
    row("jar with a blank thought", idle, "zy://jar?text=%0A", idle, 0, 0, QString(), 0, QString(), 0, false);
    row("not a command", idle, "zy://pause", idle, 0, 0, QString(), 0, QString(), 0, false);
    row("another scheme", idle, "https://start?task=Write", idle, 0, 0, QString(), 0, QString(), 0, false);
}

void TestAppModelCommands::links()
{
    QFETCH(QString, from);
    QFETCH(QString, link);
    QFETCH(bool, automation);
    QFETCH(QString, phase);
    QFETCH(int, started);
    QFETCH(int, breaks);
    QFETCH(QString, task);
    QFETCH(int, minutes);
    QFETCH(QString, origin);
    QFETCH(int, jar);
    QFETCH(bool, cue);

    ModelRig rig;
    SettingsStore &settings = rig.makeSettings();
    settings.setStoredAllowAutomation(automation);
    settings.setDefaultMinutes(30);
    settings.setStoredBreadcrumbs(true);
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    enter(model, from);
    // A copy, so the id of the old session can still be compared after the link has replaced or
    // ended it.
    const std::optional<FocusSession> before = model.session();
    // Taken after enter(), whose own session and break would otherwise be counted. Starting from a
    // break, for instance, the setup has already begun one session, and only the one from the link
    // may show in the difference.
    const DayStats day = model.history().today();
    const qsizetype cues = rig.sounds().count(rig.sound(SoundCue::captured));

    model.handle(QUrl(link));

    QCOMPARE(toString(model.phase()), phase);
    QCOMPARE(model.history().today().sessionsStarted - day.sessionsStarted, qint64(started));
    QCOMPARE(model.history().today().breaks - day.breaks, qint64(breaks));
    if (started) {
        QVERIFY(model.session());
        QCOMPARE(model.session()->task, task);
        QCOMPARE(model.session()->minutes, minutes);
        QCOMPARE(toString(model.session()->origin), origin);
    } else if (phase == u"focus") {
        // Still the session from before.
        QCOMPARE(model.session()->id, before->id);
    }
    // No difference is needed here, since the setup puts nothing into the jar.
    QCOMPARE(model.jar().open().size(), qsizetype(jar));
    QCOMPARE(rig.sounds().count(rig.sound(SoundCue::captured)) - cues, qsizetype(cue ? 1 : 0));
}

void TestAppModelCommands::performObeysTheAutomationSwitchToo()
{
    // The automation actions come straight to perform(); switched off, they are ignored there too.
    ModelRig rig;
    // The switch is not touched before the first three commands, so they also show that the rig's
    // model starts with automation off.
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);

    model.perform(ExternalCommand::go());
    model.perform(ExternalCommand::jar(QStringLiteral("milk")));
    model.perform(ExternalCommand::open());
    QVERIFY(model.phase() == Phase::idle);
    QVERIFY(model.jar().items().isEmpty());
    QVERIFY(rig.statusItem.opened.isEmpty());

    // Changed on the running model: perform() has to look at the setting on each call, not
    // remember it from when the model was built.
    rig.settings->setStoredAllowAutomation(true);
    model.perform(ExternalCommand::start(QStringLiteral("Write intro"), 0));
    QVERIFY(model.phase() == Phase::focus);
    QCOMPARE(model.session()->minutes, 0);
    QVERIFY(model.session()->origin == SessionOrigin::automation);
}

void TestAppModelCommands::openNeedsTheStatusItem_data()
{
    QTest::addColumn<QString>("item");

    QTest::newRow("linked") << QStringLiteral("linked");
    QTest::newRow("never linked") << QStringLiteral("none");
    QTest::newRow("gone since") << QStringLiteral("gone");
}

void TestAppModelCommands::openNeedsTheStatusItem()
{
    QFETCH(QString, item);
    ModelRig rig;
    rig.makeSettings().setStoredAllowAutomation(true);
    AppModel &model = rig.build();
    rig.run(1);
    if (item == u"linked") {
        rig.link();
    } else if (item == u"gone") {
        // The test owns this item and deletes it while the model still has it set. The links below
        // must then find no item instead of calling through a dangling pointer.
        auto *gone = new RecordingStatusItem;
        model.setStatusItem(gone);
        delete gone;
    }

    model.handle(QUrl(QStringLiteral("zy://open")));
    // A link with no command at all opens the main route, just as the open command does, hence two
    // entries in the linked row.
    model.handle(QUrl(QStringLiteral("zy://")));

    const QList<Route> expected = item == u"linked" ? QList<Route> { Route::main, Route::main } : QList<Route>();
    // In the two rows without a live item the rig's own item was never linked, so its list is
    // empty anyway; what counts there is that both calls return normally.
    QVERIFY(rig.statusItem.opened == expected);
    QVERIFY(model.phase() == Phase::idle);
}

void TestAppModelCommands::paperclipIsNoCommand_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("automation");
    QTest::addColumn<bool>("surprises");

    // Two spellings by two switches give eight rows. The second has mixed case and a task, which
    // must not turn it into a start command.
    for (const char *link : { "zy://paperclip", "ZY://PaperClip?task=Write" }) {
        for (const bool automation : { false, true }) {
            for (const bool surprises : { false, true }) {
                QTest::addRow("%s automation %d surprises %d", link, automation, surprises)
                    << QString::fromLatin1(link) << automation << surprises;
            }
        }
    }
}

void TestAppModelCommands::paperclipIsNoCommand()
{
    // The paperclip's card is for the surprises to show; here it only must not be taken for
    // something else: no session, no break, no jar, no popover.
    QFETCH(QString, link);
    QFETCH(bool, automation);
    QFETCH(bool, surprises);
    ModelRig rig;
    rig.makeSettings().setStoredAllowAutomation(automation);
    rig.settings->setSurprises(surprises);
    AppModel &model = rig.build();
    rig.link();
    rig.run(1);
    // Attached after the setup, so only phase changes caused by the link are counted.
    QSignalSpy phases(&model, &AppModel::phaseChanged);

    model.handle(QUrl(link));

    QCOMPARE(phases.size(), 0);
    QCOMPARE(model.history().today().sessionsStarted, qint64(0));
    QVERIFY(model.jar().items().isEmpty());
    QVERIFY(rig.statusItem.opened.isEmpty());
    QVERIFY(!rig.sounds().contains(rig.sound(SoundCue::sessionStart)));
    // With surprises on the link brings the paperclip's card, whose cue may sound like the jar's.
    QCOMPARE(model.nudge() == NudgeKind::paperclip(PaperclipTip::found), surprises);
    // Sounds are recorded by sound, not by cue. If both cues share one sound, the card alone adds
    // one to the count below, and that must not be read as a captured thought.
    const bool cardCue = surprises && rig.sound(SoundCue::nudge) == rig.sound(SoundCue::captured);
    QCOMPARE(rig.sounds().count(rig.sound(SoundCue::captured)), qsizetype(cardCue ? 1 : 0));
}

void TestAppModelCommands::focusFilter_data()
{
    QTest::addColumn<bool>("followed");
    QTest::addColumn<bool>("work");
    QTest::addColumn<bool>("quiet");

    for (const bool followed : { false, true }) {
        for (const bool work : { false, true }) {
            for (const bool quiet : { false, true })
                QTest::addRow("followed %d work %d quiet %d", followed, work, quiet) << followed << work << quiet;
        }
    }
}

void TestAppModelCommands::focusFilter()
{
    QFETCH(bool, followed);
    QFETCH(bool, work);
    QFETCH(bool, quiet);
    ModelRig rig;
    AppModel &model = rig.build();
    // Values left from an earlier call, while the filter was still followed.
    rig.settings->setStoredFocusFilter(true);
    // The opposite values make a leftover visible. For followed, work and quiet all false, this
    // call sets both flags to true, and the second call must clear them although the filter is no
    // longer followed.
    model.applyFocusFilter(!work, !quiet);
    // Has to come after the first call, which would otherwise be made with the filter already
    // unfollowed and leave no old values to clear.
    rig.settings->setStoredFocusFilter(followed);

    model.applyFocusFilter(work, quiet);

    QCOMPARE(model.focusFilterWork(), followed && work);
    QCOMPARE(model.focusFilterQuiet(), followed && quiet);
}

QTEST_GUILESS_MAIN(TestAppModelCommands)
#include "TestAppModelCommands.moc"
