// The one gate every action from outside passes, on a model over fakes; and what a script's
// arguments become on their way to it.

#include "engine/EngineFakes.h"

#include "app/Automation.h"
#include "platform/fake/FakeAppInstance.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"
#include "storage/SlowDisk.h"
#include "MetaTypes.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>

namespace {

const QString gateMessage = QStringLiteral("Turn on “Shortcuts and zy:// links” in ZU! Settings → Starting first.");

void enter(AppModel &model, const QString &phase)
{
    if (phase == u"focus" || phase == u"rest")
        model.startSession(
            QStringLiteral("Old task"), 45, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    if (phase == u"rest")
        model.startBreak();
    QCOMPARE(toString(model.phase()), phase);
}

// What the model did, read before and after an action.
struct Seen
{
    QString phase;
    qint64 started = 0;
    qint64 breaks = 0;
    qsizetype jar = 0;
    qsizetype cues = 0;
    QString task;
    int minutes = -1;
    QString origin;
};

Seen look(ModelRig &rig)
{
    AppModel &model = *rig.model;
    Seen seen;
    seen.phase = toString(model.phase());
    seen.started = model.history().today().sessionsStarted;
    seen.breaks = model.history().today().breaks;
    seen.jar = model.jar().open().size();
    seen.cues = rig.sounds().count(rig.sound(SoundCue::captured));
    if (model.session()) {
        seen.task = model.session()->task;
        seen.minutes = model.session()->minutes;
        seen.origin = toString(model.session()->origin);
    }
    return seen;
}

// What an action answers at once.
QString answerOf(const ExternalCommand &command)
{
    auto answered = std::make_shared<std::optional<QString>>();
    Automation::runCommand(command, [answered](const QString &answer) { *answered = answer; });
    return answered->value_or(QStringLiteral("(no answer yet)"));
}

// A model with the settings these tests need, shared the way the launch shares it.
struct GateRig : ModelRig
{
    // `before` puts the support folder's files in place before the model reads them.
    explicit GateRig(bool automation, const std::function<void(GateRig &)> &before = {})
    {
        if (before)
            before(*this);
        SettingsStore &settings = makeSettings();
        settings.setStoredAllowAutomation(automation);
        settings.setDefaultMinutes(30);
        settings.setStoredBreadcrumbs(true);
        build();
        link();
        run(1);
        AppModel::setShared(model.get());
    }
    ~GateRig() { AppModel::setShared(nullptr); }
};

// A settings file the system fails to read (this process's own memory, whose first page is
// never mapped: reading it fails with EIO); call before the settings are made.
void unreadableSettings(GateRig &rig)
{
    const QString path = rig.defaults->filePath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    rig.defaults = std::make_unique<UserDefaults>(path);
    QVERIFY(rig.defaults->fileNotRead());
}

} // namespace

class TestAutomation : public QObject
{
    Q_OBJECT

private slots:
    void gate_data();
    void gate();
    void noModelRefusesEverything();
    void unreadSettingsSayWhy();
    void scriptArguments_data();
    void scriptArguments();
    void focusFilterFromAScript();
    void aChangeThatCouldNotBeSavedIsNoSuccess();
    void aSaveZyRefusesIsNoSuccess_data();
    void aSaveZyRefusesIsNoSuccess();
    void theAnswerWaitsForTheWriter_data();
    void theAnswerWaitsForTheWriter();
};

void TestAutomation::gate_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<ExternalCommand>("command");
    QTest::addColumn<bool>("automation");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<qint64>("started");
    QTest::addColumn<qint64>("breaks");
    QTest::addColumn<QString>("task");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("origin");
    QTest::addColumn<qsizetype>("jar");
    QTest::addColumn<qsizetype>("cues");

    // Each action twice: carried out with automation on; with it off refused and nothing changes.
    const auto row = [](const char *name, const QString &from, const ExternalCommand &command, const QString &phase,
                         qint64 started, qint64 breaks, const QString &task, int minutes, const QString &origin,
                         qsizetype jar, qsizetype cues) {
        QTest::addRow("on: %s", name) << from << command << true << phase << started << breaks << task << minutes
                                      << origin << jar << cues;
        QTest::addRow("off: %s", name) << from << command << false << from << qint64(0) << qint64(0) << QString() << -1
                                       << QString() << qsizetype(0) << qsizetype(0);
    };
    const QString idle = QStringLiteral("idle"), focus = QStringLiteral("focus"), rest = QStringLiteral("rest"),
                  complete = QStringLiteral("complete");
    const QString write = QStringLiteral("Write intro");

    row("start", idle, ExternalCommand::start(write, 25), focus, 1, 0, write, 25, QStringLiteral("automation"), 0, 0);
    row("start with 0 minutes", idle, ExternalCommand::start(write, 0), focus, 1, 0, write, 0,
        QStringLiteral("automation"), 0, 0);
    row("start without minutes", idle, ExternalCommand::start(write), focus, 1, 0, write, 30,
        QStringLiteral("automation"), 0, 0);
    row("go", idle, ExternalCommand::go(), focus, 1, 0, QString(), 0, QStringLiteral("justGo"), 0, 0);
    // Unlike the hot key, go does not look at the phase.
    row("go during a session", focus, ExternalCommand::go(), focus, 1, 0, QString(), 0, QStringLiteral("justGo"), 0, 0);
    row("break", idle, ExternalCommand::takeBreak(), rest, 0, 1, QString(), -1, QString(), 0, 0);
    row("break during a break", rest, ExternalCommand::takeBreak(), rest, 0, 1, QString(), -1, QString(), 0, 0);
    row("stop a session", focus, ExternalCommand::stop(), complete, 0, 0, QString(), -1, QString(), 0, 0);
    row("stop a break", rest, ExternalCommand::stop(), idle, 0, 0, QString(), -1, QString(), 0, 0);
    row("stop with nothing running", idle, ExternalCommand::stop(), idle, 0, 0, QString(), -1, QString(), 0, 0);
    row("jar", idle, ExternalCommand::jar(QStringLiteral("call back")), idle, 0, 0, QString(), -1, QString(), 1, 1);
    row("jar with only spaces", idle, ExternalCommand::jar(QStringLiteral("   ")), idle, 0, 0, QString(), -1, QString(),
        0, 1);
}

void TestAutomation::gate()
{
    QFETCH(QString, from);
    QFETCH(ExternalCommand, command);
    QFETCH(bool, automation);
    QFETCH(QString, phase);
    QFETCH(qint64, started);
    QFETCH(qint64, breaks);
    QFETCH(QString, task);
    QFETCH(int, minutes);
    QFETCH(QString, origin);
    QFETCH(qsizetype, jar);
    QFETCH(qsizetype, cues);

    GateRig rig(automation);
    enter(*rig.model, from);
    const Seen before = look(rig);

    const auto answer = answerOf(command);

    QCOMPARE(answer, automation ? QString() : gateMessage);
    const Seen after = look(rig);
    QCOMPARE(after.phase, phase);
    QCOMPARE(after.started - before.started, started);
    QCOMPARE(after.breaks - before.breaks, breaks);
    QCOMPARE(after.jar - before.jar, jar);
    QCOMPARE(after.cues - before.cues, cues);
    if (started) {
        QCOMPARE(after.task, task);
        QCOMPARE(after.minutes, minutes);
        QCOMPARE(after.origin, origin);
    } else if (after.phase == u"focus") {
        // The session from before, untouched.
        QCOMPARE(after.task, before.task);
        QCOMPARE(after.minutes, before.minutes);
    }
}

void TestAutomation::noModelRefusesEverything()
{
    // Before the launch has made the model (or after it went) every action is refused.
    AppModel::setShared(nullptr);
    for (const ExternalCommand &command : { ExternalCommand::start(QStringLiteral("Write"), 25), ExternalCommand::go(),
             ExternalCommand::takeBreak(), ExternalCommand::stop(), ExternalCommand::jar(QStringLiteral("milk")) })
        QCOMPARE(answerOf(command), gateMessage);

    std::optional<GateRig> rig(std::in_place, true);
    QCOMPARE(answerOf(ExternalCommand::go()), QString());
    rig.reset();
    QCOMPARE(answerOf(ExternalCommand::go()), gateMessage);
}

// The switch may well be on in a settings file that could not be read, and cannot be saved in
// this run: the answer says what is wrong instead of asking for the switch.
void TestAutomation::unreadSettingsSayWhy()
{
    GateRig rig(false, [](GateRig &setUp) { unreadableSettings(setUp); });
    QCOMPARE(answerOf(ExternalCommand::go()),
        QStringLiteral(
            "ZU! could not read its settings, so it takes no commands until it can read them and starts again."));
    QCOMPARE(toString(rig.model->phase()), QStringLiteral("idle"));
}

void TestAutomation::scriptArguments_data()
{
    QTest::addColumn<ExternalCommand>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("task"); // of the session that starts; none when nothing starts
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QStringList>("jar");

    const QString none;
    const QString thousand(1000, u'x');
    const QString tooLong = QStringLiteral("The task is longer than 1000 characters.");
    const QString range = QStringLiteral("Minutes must be from 0 to 600.");

    QTest::newRow("plain start") << ExternalCommand::start(QStringLiteral("Write intro"), 25) << QString()
                                 << QStringLiteral("Write intro") << 25 << QStringList();
    QTest::newRow("line breaks, tabs and runs of spaces read as one space")
        << ExternalCommand::start(QStringLiteral("Write\nintro\r\n\t now"), 25) << QString()
        << QStringLiteral("Write intro now") << 25 << QStringList();
    QTest::newRow("NUL, escapes and direction overrides dropped")
        << ExternalCommand::start(QStringLiteral("Wr") + QChar(0) + QStringLiteral("ite\x1b[2J \u202Eintro"), 25)
        << QString() << QStringLiteral("Write[2J intro") << 25 << QStringList();
    QTest::newRow("1000 characters") << ExternalCommand::start(thousand, 25) << QString() << thousand << 25
                                     << QStringList();
    QTest::newRow("1001 characters") << ExternalCommand::start(thousand + u'x', 25) << tooLong << none << 0
                                     << QStringList();
    QTest::newRow("a megabyte") << ExternalCommand::start(QString(1 << 20, u'x'), 25) << tooLong << none << 0
                                << QStringList();
    // Counted before cleaning: a wall of blanks is no shorter for being blank.
    QTest::newRow("1001 characters, mostly blank")
        << ExternalCommand::start(QString(1000, u'\n') + u'x', 25) << tooLong << none << 0 << QStringList();
    QTest::newRow("empty task") << ExternalCommand::start(QString(), 25) << QStringLiteral("The task is empty.") << none
                                << 0 << QStringList();
    QTest::newRow("only control characters") << ExternalCommand::start(QStringLiteral("\n\x01\t"), 25)
                                             << QStringLiteral("The task is empty.") << none << 0 << QStringList();
    QTest::newRow("0 minutes") << ExternalCommand::start(QStringLiteral("Write"), 0) << QString()
                               << QStringLiteral("Write") << 0 << QStringList();
    QTest::newRow("600 minutes") << ExternalCommand::start(QStringLiteral("Write"), 600) << QString()
                                 << QStringLiteral("Write") << 600 << QStringList();
    QTest::newRow("-5 minutes") << ExternalCommand::start(QStringLiteral("Write"), -5) << range << none << 0
                                << QStringList();
    QTest::newRow("601 minutes") << ExternalCommand::start(QStringLiteral("Write"), 601) << range << none << 0
                                 << QStringList();
    QTest::newRow("a billion minutes") << ExternalCommand::start(QStringLiteral("Write"), 1000000000) << range << none
                                       << 0 << QStringList();
    QTest::newRow("jar cleaned") << ExternalCommand::jar(QStringLiteral("call\nback") + QChar(0)) << QString() << none
                                 << 0 << QStringList { QStringLiteral("call back") };
    QTest::newRow("jar of a megabyte") << ExternalCommand::jar(QString(1 << 20, u'x'))
                                       << QStringLiteral("The thought is longer than 1000 characters.") << none << 0
                                       << QStringList();
    QTest::newRow("jar of line breaks") << ExternalCommand::jar(QStringLiteral("\n\n")) << QString() << none << 0
                                        << QStringList();
}

void TestAutomation::scriptArguments()
{
    QFETCH(ExternalCommand, command);
    QFETCH(QString, answer);
    QFETCH(QString, task);
    QFETCH(int, minutes);
    QFETCH(QStringList, jar);

    GateRig rig(true);
    FakeAppInstance instance;
    instance.setCommandHandler(&Automation::runCommand);

    QCOMPARE(instance.command(command), std::optional(answer));

    if (task.isNull()) {
        QVERIFY(rig.model->phase() == Phase::idle);
    } else {
        QVERIFY(rig.model->session());
        QCOMPARE(rig.model->session()->task, task);
        QCOMPARE(rig.model->session()->minutes, minutes);
    }
    QStringList kept;
    for (const auto &item : rig.model->jar().open())
        kept << item.text;
    QCOMPARE(kept, jar);
}

void TestAutomation::focusFilterFromAScript()
{
    // The instance hands the switches on at once; nothing about them passes the gate.
    FakeAppInstance instance;
    instance.setCommandHandler(
        [](const ExternalCommand &, const AppInstance::Answer &answer) { answer(QStringLiteral("refused")); });
    QSignalSpy requested(&instance, &AppInstance::focusFilterRequested);
    instance.setFocusFilter(true, false);
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested[0][0].toBool(), true);
    QCOMPARE(requested[0][1].toBool(), false);
}

void TestAutomation::aChangeThatCouldNotBeSavedIsNoSuccess()
{
    GateRig rig(true);
    // A file where the support folder should be: no store can be written, for root either.
    const QString folder = rig.storage.supportFolder();
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const QString line
        = QStringLiteral("ZU! could not save the jar: ") + qt_error_string(ENOTDIR).toLower() + QLatin1Char('.');
    // The caller hears that the thought was not kept, and it is not: trying again while the
    // disk still fails, and once it works, keeps it once.
    QCOMPARE(answerOf(ExternalCommand::jar(QStringLiteral("call back"))), line);
    QCOMPARE(rig.model->jar().items().size(), 0);
    QCOMPARE(answerOf(ExternalCommand::jar(QStringLiteral("call back"))), line);
    QCOMPARE(rig.model->jar().items().size(), 0);

    QVERIFY(QFile::remove(folder));
    QCOMPARE(answerOf(ExternalCommand::jar(QStringLiteral("call back"))), QString());
    QCOMPARE(rig.model->jar().items().size(), 1);
    QCOMPARE(JarStore().items().size(), 1);
}

void TestAutomation::aSaveZyRefusesIsNoSuccess_data()
{
    QTest::addColumn<QString>("jar"); // what the jar's file is before the start
    QTest::addColumn<QString>("answer");

    QTest::newRow("unreadable, and cannot be moved aside")
        << QStringLiteral("unmovable")
        << QStringLiteral("ZU! could not save the jar: the file on the disk cannot be read, and ZU! could not move it "
                          "aside (")
            + qt_error_string(ENAMETOOLONG) + QStringLiteral(").");
    QTest::newRow("a thought more would pass what Zy reads back")
        << QStringLiteral("full")
        << QStringLiteral("ZU! could not save the jar: it would be larger than the 4 MB ZU! keeps in one file.");
}

// A save Zy itself will not make fails the action as a failed write does, with the reason, and
// leaves the file as it was; the thought is not kept either.
void TestAutomation::aSaveZyRefusesIsNoSuccess()
{
    QFETCH(QString, jar);
    QFETCH(QString, answer);
    QString path;
    QByteArray before;
    GateRig rig(true, [&](GateRig &setUp) {
        if (jar == u"unmovable") {
            // A folder so deep that the jar's path and its temporary copy's (24 characters more)
            // fit the system's bound on a path (4095), but the ".unreadable-…" one (37 more) does
            // not: the move fails for anyone, root included.
            QString folder = setUp.storage.root();
            const qsizetype length = 4065;
            while (folder.size() < length - 250)
                folder += QLatin1Char('/') + QString(200, u'd');
            folder += QLatin1Char('/') + QString(length - folder.size() - 1, u'e');
            QVERIFY(QDir().mkpath(folder));
            Storage::setDirectory(folder);
            before = "not JSON";
        } else {
            // One thought so long that the jar is a few bytes short of the bound.
            JarItem item { QUuid::createUuid(), QString(), QDateTime::currentDateTimeUtc().addDays(-1), false };
            const qsizetype frame = Storage::encode(JarStore::encode({ item }))->size();
            item.text = QString(Storage::maxFileBytes - frame - 40, u'x');
            before = Storage::encode(JarStore::encode({ item })).value();
        }
        path = Storage::filePath(QStringLiteral("jar.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    });
    const auto back = qScopeGuard([&rig] { Storage::setDirectory(rig.storage.supportFolder()); });
    const qsizetype items = rig.model->jar().items().size();

    QCOMPARE(answerOf(ExternalCommand::jar(QStringLiteral("call back"))), answer);
    QCOMPARE(rig.model->jar().items().size(), items);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == before);
}

void TestAutomation::theAnswerWaitsForTheWriter_data()
{
    QTest::addColumn<int>("systemError");
    QTest::addColumn<bool>("stuck"); // the disk holds the save past the bound
    // The settings file could not be read, and a setting changes after the jar: its save is
    // refused at once, a failure recorded after the jar's save was asked for.
    QTest::addColumn<bool>("settingsAfter");
    QTest::addColumn<QString>("answer");

    QTest::newRow("saved") << 0 << false << false << QString();
    QTest::newRow("no space") << ENOSPC << false << false
                              << QStringLiteral("ZU! could not save the jar: no space left on the disk.");
    QTest::newRow("read-only") << EROFS << false << false
                               << QStringLiteral("ZU! could not save the jar: the disk is read-only.");
    // Past the bound the change counts as made (a caller told otherwise would throw it in
    // again), and the answer says that the disk is still saving it.
    QTest::newRow("still on the disk") << 0 << true << false << QString();
    // Answered as made, then failing: the thought stays, and the failure is the user's to hear.
    QTest::newRow("still on the disk, then no space") << ENOSPC << true << false << QString();
    // The settings' failure is the last one recorded; the thought's fate is the jar's.
    QTest::newRow("no space, the settings failing after the jar")
        << ENOSPC << false << true << QStringLiteral("ZU! could not save the jar: no space left on the disk.");
    // The thought is saved: a caller told otherwise would throw it in again.
    QTest::newRow("saved, the settings failing after the jar") << 0 << false << true << QString();
}

void TestAutomation::theAnswerWaitsForTheWriter()
{
    QFETCH(int, systemError);
    QFETCH(bool, stuck);
    QFETCH(bool, settingsAfter);
    QFETCH(QString, answer);
    GateRig rig(true, [settingsAfter](GateRig &setUp) {
        if (settingsAfter)
            unreadableSettings(setUp);
    });
    // The live program's writer, over a disk that holds the writes until the test lets go.
    const auto disk = SlowDisk::make();
    disk->hold();
    disk->setFailure(systemError);
    SaveWriter writer(SlowDisk::writer(disk));
    Storage::setWriter(&writer);

    auto answered = std::make_shared<std::optional<QString>>();
    int answers = 0;
    bool stillSaving = false;
    // A bound the disk's hold outlasts for certain when stuck, and one it never meets else.
    const int boundMs = stuck ? 300 : 60000;
    Automation::runCommandWithin(
        ExternalCommand::jar(QStringLiteral("call back")),
        [answered, &answers, &stillSaving](const AppInstance::Reply &said) {
            *answered = said.refusal;
            stillSaving = said.stillSaving;
            ++answers;
        },
        boundMs);
    // Carried out at once; answered only once the jar's save is finished, or the bound is up.
    QCOMPARE(rig.model->jar().items().size(), 1);
    QTRY_VERIFY(disk->started() > 0);
    if (settingsAfter)
        rig.settings->setDefaultMinutes(31);
    if (stuck) {
        QTRY_VERIFY(answered->has_value());
        QCOMPARE(writer.answered(), quint64(0));
        QCOMPARE(**answered, answer);
        // A success, saying that the disk still has it: a script can tell it from a saved one.
        QVERIFY(stillSaving);
        QStringList told;
        Storage::setWriteFailureHandler(
            [&told](const QString &fileName, const QString &, int) { told.append(fileName); });
        const auto quiet = qScopeGuard([] { Storage::setWriteFailureHandler({}); });
        disk->release();
        QTRY_VERIFY(writer.idle());
        // Said once: the save's end has nothing more to tell the caller. The thought stays in
        // memory either way; a failed save of it is told as every one is, and is tried again.
        QCOMPARE(answers, 1);
        QCOMPARE(rig.model->jar().items().size(), 1);
        QCOMPARE(JarStore().items().size(), systemError ? 0 : 1);
        QCOMPARE(told, systemError ? QStringList { QStringLiteral("jar.json") } : QStringList());
    } else {
        QVERIFY(!*answered);
        disk->release();
        QTRY_VERIFY(answered->has_value());
        QCOMPARE(**answered, answer);
        QVERIFY(!stillSaving);
        QCOMPARE(answers, 1);
        // A thought the caller heard was not saved is not kept either: a retry keeps it once.
        QCOMPARE(rig.model->jar().items().size(), systemError ? 0 : 1);
    }
    QVERIFY(writer.finish());
}

QTEST_GUILESS_MAIN(TestAutomation)
#include "TestAutomation.moc"
