/*
 * Checks the small surprises AppModel springs on the user: guests on special days, one-line eggs,
 * the paperclip and its letter tip, and previews of these from the settings. Most tests go through
 * ready(), which sets the rig's clock and settings, then builds and links the model. After that a
 * surprise is brought on either by ticks of rig.run(), by a session start, or by a direct call
 * such as noticeTitle() or eyePoked(). The results are read from the model's nudge and egg line,
 * from the "flashEgg" calls on the fake panels, and from the surprise log. That log, a map from a
 * surprise's id to a day, is the shared state that keeps most surprises to once a day.
 */
#include "EngineFakes.h"

#include "companion/Surprises.h"
#include "storage/HistoryStore.h"
#include "storage/JarStore.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// A Saturday, so the Monday mug cannot be mistaken for the Halloween guest. Both moments are given
// in UTC, which initTestCase() also makes the local zone.
const QDateTime halloweenMorning { QDate(2026, 10, 31), QTime(10, 0), Qt::UTC };
// A Tuesday with no occasion.
const QDateTime plainTuesday { QDate(2026, 3, 10), QTime(10, 0), Qt::UTC };

// A linked, onboarded model whose clock stands at `at`.
AppModel &ready(ModelRig &rig, const QDateTime &at, bool surprises = true)
{
    // The clock and the settings are in place before the model is built. Settings made on the rig
    // earlier are kept, so a test may choose a personality or fill the log first. The model
    // belongs to the rig, and the reference returned is good only as long as the rig keeps it.
    rig.clock.set(at);
    SettingsStore &settings = rig.makeSettings();
    settings.setHasOnboarded(true);
    settings.setSurprises(surprises);
    rig.build();
    rig.link();
    return *rig.model;
}

// Enumerations compared by their case names, so a failure says which.
template <typename E> QString named(const std::optional<E> &value)
{
    // An empty value gets a name of its own, so a missing guest or occasion can be compared as
    // text like the others.
    return value ? toString(*value) : QStringLiteral("none");
}

// Looks at the nudge's kind alone. Which guest came is a separate check on the nudge's visit.
bool showsGuest(const AppModel &model)
{
    return model.nudge() && model.nudge()->kind == NudgeKind::Kind::guest;
}

// Compares the whole nudge, tip included, so a paperclip with another tip counts as not shown.
bool showsPaperclip(const AppModel &model, PaperclipTip tip)
{
    return model.nudge() && *model.nudge() == NudgeKind::paperclip(tip);
}

// Counts flashes since the panel calls were last cleared, or since the rig was made. Tests that do
// not clear the calls therefore compare running totals.
int eggFlashes(const ModelRig &rig)
{
    return int(rig.panels.calls.count(QStringLiteral("flashEgg")));
}

// Something that keeps an unasked-for surprise away, switched on or off.
void block(ModelRig &rig, const QString &what, bool on)
{
    // Each name stands for one reason to hold back, and switching it off undoes just that reason.
    // A name that fits no branch changes nothing, so a new row in guestWaitsForACalmMoment_data()
    // needs a branch here.
    AppModel &model = *rig.model;
    if (what == u"nudge") {
        if (on)
            model.showNudge(NudgeKind::endOfDay());
        else
            model.dismissNudge();
    } else if (what == u"intervention") {
        model.setIntervention(on ? std::optional(InterventionKind::caught) : std::nullopt);
    } else if (what == u"breakPrompt") {
        model.setBreakPrompt(on ? std::optional(BreakPrompt::sessionDone()) : std::nullopt);
    } else if (what == u"popover") {
        rig.statusItem.showing = on;
    } else if (what == u"quietFilter") {
        model.setFocusFilterQuiet(on);
    } else if (what == u"meeting") {
        CalendarBlock meeting;
        meeting.id = QStringLiteral("standup@1");
        meeting.title = QStringLiteral("Standup");
        // The meeting lasts an hour from now on the rig's clock, far longer than the seconds a
        // test lets pass, so it ends when the test switches it off and not by itself.
        meeting.start = rig.clock.now();
        meeting.end = rig.clock.now().addSecs(3600);
        model.setInMeeting(on ? std::optional(meeting) : std::nullopt);
    } else if (what == u"microphone") {
        rig.media.microphone = on;
    } else if (what == u"camera") {
        rig.media.camera = on;
    } else if (what == u"idle") {
        // The two values sit on either side of the limit: 30 seconds without input count as being
        // away, 29 do not.
        rig.idle.sinceInput = on ? 30.0 : 29.0;
    }
}

// Puts a word processor with a letter in front.
void writeLetter(ModelRig &rig)
{
    // Both halves matter to the letter tip, the application and the word in the title.
    // letterTipWaitsForCalm() shows that a letter's name in a terminal is not enough.
    rig.front.activate(frontWindowInfo(7, QStringLiteral("libreoffice-writer"), QStringLiteral("LibreOffice Writer"),
        QStringLiteral("Letter to Gran.odt")));
}

} // namespace

// Qt Test runs initTestCase() before the other slots, and pairs each slot with its _data function
// if there is one. The time zone and locale set there hold for the whole run, but models and logs
// do not: each test makes its own rig.
class TestAppModelSurprises : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void buddiesBlinkTogether_data();
    void buddiesBlinkTogether();

    void guestWaitsForACalmMoment_data();
    void guestWaitsForACalmMoment();
    void guestComesOncePerDay();
    void anOrdinaryDayAsksNoDevices();
    void pirateDayHasAnEggInsteadOfAGuest();
    void nothingWithoutSurprisesOrOnboarding_data();
    void nothingWithoutSurprisesOrOnboarding();

    void startEggs_data();
    void startEggs();
    void bedtimeEggOncePerNight();
    void startVisit_data();
    void startVisit();

    void pokes_data();
    void pokes();

    void titles_data();
    void titles();
    void titleEggsOncePerDay();
    void captures_data();
    void captures();
    void foundOnlyTheFirstTime();

    void tenthCatch_data();
    void tenthCatch();
    void tenthCatchOncePerDay();

    void letterTipAvailability_data();
    void letterTipAvailability();
    void logKeepsOneEntryPerId();

    void letterTipWhileWriting();
    void letterTipWaitsForCalm();
    void paperclipReplies();
    void neverAgainIsRemembered();
    void neverAgainLeavesAnotherNudge();
    void tryPaperclipTakesThePersonality();

    void previewSurprise_data();
    void previewSurprise();
    void previewEndsEvenWithSurprisesOff();
    void previewPaperclip();
    void nextOccasion_data();
    void nextOccasion();
};

void TestAppModelSurprises::initTestCase()
{
    // Day keys and bedtime hours go by local time. With the zone fixed, the UTC moments used in
    // the tests fall on the days and hours they name, wherever the test runs.
    qputenv("TZ", "UTC");
    // Clock times in the C locale's short form ("2:00").
    QLocale::setDefault(QLocale::c());
}

void TestAppModelSurprises::guestWaitsForACalmMoment_data()
{
    QTest::addColumn<QString>("blocker");
    // The row names are passed on to block() unchanged, so they have to match its branches
    // exactly.
    for (const char *blocker :
        { "nudge", "intervention", "breakPrompt", "popover", "quietFilter", "meeting", "microphone", "camera", "idle" })
        QTest::newRow(blocker) << QString::fromLatin1(blocker);
}

// With one blocker on, thirty ticks bring no guest. Once it is gone, five ticks are enough. Since
// the blocker is the one thing changed in between, it must be what held the guest back.
void TestAppModelSurprises::guestWaitsForACalmMoment()
{
    QFETCH(QString, blocker);
    ModelRig rig;
    AppModel &model = ready(rig, halloweenMorning);
    block(rig, blocker, true);
    rig.run(30);
    QVERIFY(!showsGuest(model));
    // A guest kept away must not be logged. An entry for today would count as a visit made, and
    // the guest would not come once things calm down.
    QVERIFY(!model.settings().surpriseLog().contains(QStringLiteral("guest")));

    block(rig, blocker, false);
    rig.run(5);
    QVERIFY(showsGuest(model));
    // The visit is compared as a whole, so the guest's words have to be right as well as its kind.
    QCOMPARE(model.nudge()->visit, *visit(Occasion::halloween, 1));
    QCOMPARE(model.settings().surpriseLog().value(QStringLiteral("guest")), QStringLiteral("2026-10-31"));
    QVERIFY(rig.panels.calls.contains(QStringLiteral("showNudge")));
}

void TestAppModelSurprises::guestComesOncePerDay()
{
    ModelRig rig;
    AppModel &model = ready(rig, halloweenMorning);
    rig.run(5);
    QVERIFY(showsGuest(model));
    model.dismissNudge();
    // Without the log entry the guest would be back within five ticks, so sixty give it ample
    // chances.
    rig.run(60);
    QVERIFY(!model.nudge());
    // A session started later that day does not bring the guest again either.
    model.startSession(QStringLiteral("Costume"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QVERIFY(!showsGuest(model));
}

void TestAppModelSurprises::anOrdinaryDayAsksNoDevices()
{
    // Asking about the microphone may start a process: a day without a guest, or one whose guest
    // has been, must not ask every few seconds.
    ModelRig rig;
    ready(rig, QDateTime(QDate(2026, 3, 10), QTime(10, 0), Qt::UTC));
    rig.run(60);
    QCOMPARE(rig.media.asked, 0);

    // A second rig covers the other half: a day that does have a guest, after the guest has been.
    ModelRig visited;
    AppModel &model = ready(visited, halloweenMorning);
    visited.run(5);
    QVERIFY(showsGuest(model));
    model.dismissNudge();
    // Read only after the visit, because deciding whether the moment is calm may itself ask about
    // the devices. From here on the number has to stand still.
    const int asked = visited.media.asked;
    visited.run(60);
    QCOMPARE(visited.media.asked, asked);
}

// On this day a tick brings a spoken line in place of a nudge, and no guest figure with it. Thirty
// further ticks add no second flash, so the egg keeps to once a day like the guests.
void TestAppModelSurprises::pirateDayHasAnEggInsteadOfAGuest()
{
    ModelRig rig;
    AppModel &model = ready(rig, QDateTime(QDate(2026, 9, 19), QTime(10, 0), Qt::UTC));
    QCOMPARE(named(model.occasion()), QStringLiteral("pirateDay"));
    rig.run(5);
    QVERIFY(!model.nudge());
    QCOMPARE(model.eggLine(), QStringLiteral("Arr. Back to work."));
    QCOMPARE(named(model.eggGuest()), QStringLiteral("none"));
    QCOMPARE(eggFlashes(rig), 1);
    rig.run(30);
    QCOMPARE(eggFlashes(rig), 1);
}

void TestAppModelSurprises::nothingWithoutSurprisesOrOnboarding_data()
{
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<bool>("onboarded");
    QTest::newRow("surprises off") << false << true;
    QTest::newRow("not onboarded") << true << false;
}

void TestAppModelSurprises::nothingWithoutSurprisesOrOnboarding()
{
    QFETCH(bool, surprises);
    QFETCH(bool, onboarded);
    ModelRig rig;
    // Set up by hand because ready() would mark the model as onboarded, which is one of the two
    // things under test. The repeated makeSettings() calls work on the same store, so the second
    // does not undo the first.
    rig.clock.set(halloweenMorning);
    rig.makeSettings().setSurprises(surprises);
    rig.makeSettings().setHasOnboarded(onboarded);
    AppModel &model = rig.build();
    rig.link();
    // It is Halloween and a letter is in front, so both the guest and the letter tip have a reason
    // to come during the sixty ticks, and only the missing setting can stop them.
    writeLetter(rig);
    rig.run(60);
    QVERIFY(!model.nudge());
    QCOMPARE(eggFlashes(rig), 0);
    QVERIFY(model.settings().surpriseLog().isEmpty());
}

// Several lines may fit one start, and the rows fix which wins: an honest task first, then the
// task that gets "Meta.", then the hour. Bedtime runs from 2:00 up to but not including 5:00,
// hence the rows at 1:59, 2:00, 4:59 and 5:00. The texts match whatever their case or closing
// punctuation, as "procrastinating!" and "Zy" show. Grandpa has a bedtime line of his own, without
// the time.
void TestAppModelSurprises::startEggs_data()
{
    QTest::addColumn<QTime>("at");
    QTest::addColumn<QString>("task");
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("line");

    const Personality usual = Personality::passiveAggressive;
    QTest::newRow("honest") << QTime(10, 0) << QStringLiteral("procrastinating!") << usual
                            << QStringLiteral("At least you're honest. I won't catch you this time.");
    QTest::newRow("honest beats bedtime") << QTime(3, 0) << QStringLiteral("nothing") << usual
                                          << QStringLiteral("At least you're honest. I won't catch you this time.");
    QTest::newRow("about itself") << QTime(10, 0) << QStringLiteral("zy") << usual << QStringLiteral("Meta.");
    QTest::newRow("meta beats bedtime") << QTime(4, 30) << QStringLiteral("Zy") << usual << QStringLiteral("Meta.");
    QTest::newRow("two o'clock") << QTime(2, 0) << QStringLiteral("Report") << usual
                                 << QStringLiteral("It's 2:00. Go to bed.");
    QTest::newRow("last bedtime minute") << QTime(4, 59) << QStringLiteral("Report") << usual
                                         << QStringLiteral("It's 4:59. Go to bed.");
    QTest::newRow("grandpa") << QTime(3, 15) << QStringLiteral("Report") << Personality::grandpa
                             << QStringLiteral("Go to bed, kid. It'll keep till mornin'.");
    QTest::newRow("before bedtime hours") << QTime(1, 59) << QStringLiteral("Report") << usual << QString();
    QTest::newRow("morning") << QTime(5, 0) << QStringLiteral("Report") << usual << QString();
}

void TestAppModelSurprises::startEggs()
{
    QFETCH(QTime, at);
    QFETCH(QString, task);
    QFETCH(Personality, personality);
    QFETCH(QString, line);
    ModelRig rig;
    // Chosen before ready(), which goes on with the same settings and leaves the personality
    // alone.
    rig.makeSettings().setPersonality(personality);
    AppModel &model = ready(rig, QDateTime(plainTuesday.date(), at, Qt::UTC));
    model.startSession(task, 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(model.eggLine(), line);
    QCOMPARE(eggFlashes(rig), line.isEmpty() ? 0 : 1);
    QCOMPARE(named(model.eggGuest()), QStringLiteral("none"));
}

// Starts at three in the morning, counted as a running total. Two starts on "Report" flash once,
// since the bedtime line is logged for the day. Two on "nothing" flash both times and make it 3.
// The next night's start makes it 4.
void TestAppModelSurprises::bedtimeEggOncePerNight()
{
    ModelRig rig;
    AppModel &model = ready(rig, QDateTime(plainTuesday.date(), QTime(3, 0), Qt::UTC));
    for (int start = 0; start < 2; ++start)
        model.startSession(
            QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(eggFlashes(rig), 1);
    // Honesty is answered at every start.
    for (int start = 0; start < 2; ++start)
        model.startSession(
            QStringLiteral("nothing"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(eggFlashes(rig), 3);
    // The next night it comes again.
    rig.clock.set(QDateTime(plainTuesday.date().addDays(1), QTime(3, 0), Qt::UTC));
    model.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    QCOMPARE(eggFlashes(rig), 4);
}

// Each row gives a moment, the ids already logged for that day and the guest expected at the
// start. An occasion's guest goes before the Monday mug, and a visit logged under either id is
// enough to keep the mug away. An empty expectation means no guest and an unchanged log.
void TestAppModelSurprises::startVisit_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<bool>("interventionOpen");
    QTest::addColumn<bool>("previewing");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<std::optional<GuestVisit>>("expected");

    // The mug is no occasion's guest, so visit() cannot supply it and its words are written out
    // here.
    const GuestVisit mug { Guest::mug, QStringLiteral("MONDAY."), QStringLiteral("I know. Me too.") };
    // 2026-03-09 is a plain Monday; 2026-12-28 is a Monday between the holidays.
    const QDateTime monday { QDate(2026, 3, 9), QTime(9, 0), Qt::UTC };
    QTest::newRow("occasion guest") << halloweenMorning << false << false << QStringList()
                                    << visit(Occasion::halloween, 1);
    QTest::newRow("monday mug") << monday << false << false << QStringList() << std::optional(mug);
    QTest::newRow("mug once") << monday << false << false << QStringList { QStringLiteral("mug") }
                              << std::optional<GuestVisit>();
    QTest::newRow("guest logged keeps the mug away")
        << monday << false << false << QStringList { QStringLiteral("guest") } << std::optional<GuestVisit>();
    // Christmas 2028 is a Monday.
    QTest::newRow("occasion on a monday wins over the mug") << QDateTime(QDate(2028, 12, 25), QTime(9, 0),
        Qt::UTC) << false << false << QStringList() << visit(Occasion::christmas, 1);
    QTest::newRow("not over a card") << halloweenMorning << true << false << QStringList()
                                     << std::optional<GuestVisit>();
    // A guest previewed from the settings moments before is no visit: the Monday mug comes at the
    // first start after the preview.
    QTest::newRow("monday, after a preview") << monday << false << true << QStringList() << std::optional(mug);
    QTest::newRow("plain tuesday") << plainTuesday << false << false << QStringList() << std::optional<GuestVisit>();
}

void TestAppModelSurprises::startVisit()
{
    QFETCH(QDateTime, at);
    QFETCH(bool, interventionOpen);
    QFETCH(bool, previewing);
    QFETCH(QStringList, logged);
    QFETCH(std::optional<GuestVisit>, expected);
    // The row for Christmas is only worth something if that day really is a Monday, so the
    // calendar is checked rather than taken on trust.
    QCOMPARE(QDate(2028, 12, 25).dayOfWeek(), int(Qt::Monday));
    ModelRig rig;
    StringMap log;
    for (const QString &id : logged)
        log.insert(id, HistoryStore::dayKey(at));
    // The entries carry the key of the start's own day, which makes them count as done today. With
    // an older key they would hold nothing back.
    rig.makeSettings().setSurpriseLog(log);
    AppModel &model = ready(rig, at);
    if (previewing) {
        model.previewSurprise(Occasion::halloween);
        model.dismissNudge();
        // Uses up 5 of the preview's 20 seconds. The start below therefore falls inside the
        // preview, and the 15 ticks further down take it exactly to its end.
        rig.run(5);
    }
    if (interventionOpen) {
        // A start itself takes the cards down; a card that came up meanwhile keeps the guest away.
        model.startSession(
            QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
        // The start just made may have brought the guest and logged it. Taking the nudge down and
        // putting the old log back makes the day look unvisited again, so the card set next is the
        // only thing left that can keep the guest away.
        model.dismissNudge();
        model.settings().setSurpriseLog(log);
        model.setIntervention(InterventionKind::caught);
        // Called directly, because startSession() would first take down the very card this row is
        // about.
        model.surprisesAtStart(*model.session());
    } else {
        model.startSession(
            QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    }
    if (previewing) {
        // Started within the preview's 20 s: neither the previewed guest nor the day's own.
        QVERIFY(!showsGuest(model));
        // The start during the preview must leave the log alone. Had it written an entry, the mug
        // expected at the next start would not come.
        QCOMPARE(model.settings().surpriseLog(), log);
        model.endSession(false);
        rig.run(15);
        QCOMPARE(model.previewUntil(), std::nullopt);
        model.startSession(
            QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    }
    if (!expected) {
        QVERIFY(!showsGuest(model));
        QCOMPARE(model.settings().surpriseLog(), log);
        return;
    }
    QVERIFY(showsGuest(model));
    QCOMPARE(model.nudge()->visit, *expected);
    // The mug is logged under its own id, while the guests of all occasions share one.
    const QString id = expected->guest == Guest::mug ? QStringLiteral("mug") : QStringLiteral("guest");
    QCOMPARE(model.settings().surpriseLog().value(id), HistoryStore::dayKey(at));
}

// A gap is the time before a poke, and the answers are numbered from 1. Ten pokes have to fall
// within 4 seconds, and there are nine gaps between ten pokes: 9 times 444 ms is 3996 ms and
// counts, 9 times 445 ms is 4005 ms and does not.
void TestAppModelSurprises::pokes_data()
{
    QTest::addColumn<QList<int>>("gapsMs");
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<QList<int>>("firesAt");

    const auto even = [](int count, int gap) { return QList<int>(count, gap); };
    const QList<int> never;
    QTest::newRow("ten quick pokes") << even(10, 300) << true << QList<int> { 10 };
    QTest::newRow("nine quick pokes") << even(9, 300) << true << never;
    QTest::newRow("ten just inside the window") << even(10, 444) << true << QList<int> { 10 };
    QTest::newRow("ten just outside the window") << even(10, 445) << true << never;
    QTest::newRow("four seconds apart") << even(12, 4000) << true << never;
    // A poke long ago does not count towards the run; eleven are needed then.
    QList<int> late { 0, 5000 };
    // Makes eleven pokes: one at 0, one at 5000 ms, then nine at 100 ms apart. The first is too
    // old by the time of the tenth, so pokes 2 to 11 are the run of ten and the answer comes at
    // the eleventh.
    late << even(9, 100);
    QTest::newRow("an old poke drops out") << late << true << QList<int> { 11 };
    // An answer empties the run. Of 25 pokes the 10th and the 20th are answered, and the five left
    // over are too few for a third.
    QTest::newRow("the run starts over after an answer") << even(25, 100) << true << QList<int> { 10, 20 };
    QTest::newRow("surprises off") << even(12, 100) << false << never;
}

void TestAppModelSurprises::pokes()
{
    QFETCH(QList<int>, gapsMs);
    QFETCH(bool, surprises);
    QFETCH(QList<int>, firesAt);
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday, surprises);
    // The popover is open throughout, so each answer has one to close and the closes can be
    // counted against the answers.
    rig.statusItem.showing = true;
    QList<int> answered;
    for (int i = 0; i < gapsMs.size(); ++i) {
        // The clock moves before the poke, also before the first one, where the gap makes no
        // difference to the run.
        rig.clock.set(rig.clock.now().addMSecs(gapsMs.at(i)));
        if (model.eyePoked())
            answered << i + 1;
    }
    QCOMPARE(answered, firesAt);
    QCOMPARE(eggFlashes(rig), answered.size());
    QCOMPARE(rig.statusItem.closes, int(answered.size()));
    if (!firesAt.isEmpty())
        QCOMPARE(model.eggLine(), QStringLiteral("ZU! Stop poking me."));
    // With surprises off the pokes are not even collected, so none wait to be counted when the
    // setting is turned on.
    if (!surprises)
        QVERIFY(model.eyePokes().isEmpty());
}

// The first two eggs go by words in the title, in any case, inside a session or out of one, and
// the paperclip's goes first when both fit. The site's own line goes by domain and needs a running
// session, since without one there is nothing to be distracted from. Columns left empty mean no
// line and no log entry.
void TestAppModelSurprises::titles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("isBrowser");
    QTest::addColumn<bool>("inSession");
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");

    const QString clippy = QStringLiteral("Who's that? Never heard of him.");
    const QString song = QStringLiteral("Nice try.");
    const QString own = QStringLiteral("Flattered. Still a distraction.");
    QTest::newRow("clippy") << QStringLiteral("Office Assistant CLIPPY - Wikipedia") << QString() << true << false
                            << true << clippy << QStringLiteral("clippy");
    QTest::newRow("clippy in a session") << QStringLiteral("clippy.txt") << QString() << false << true << true << clippy
                                         << QStringLiteral("clippy");
    QTest::newRow("the song") << QStringLiteral("Rick Astley - Never Gonna Give You Up - YouTube") << QString() << true
                              << false << true << song << QStringLiteral("rickroll");
    QTest::newRow("clippy first") << QStringLiteral("clippy never gonna give you up") << QString() << true << false
                                  << true << clippy << QStringLiteral("clippy");
    QTest::newRow("own site in a session")
        << QStringLiteral("Zy") << QStringLiteral("zy.app") << true << true << true << own << QStringLiteral("ownSite");
    QTest::newRow("own site outside a session")
        << QStringLiteral("Zy") << QStringLiteral("zy.app") << true << false << true << QString() << QString();
    QTest::newRow("an ordinary title") << QStringLiteral("Quarterly report") << QStringLiteral("docs.example.com")
                                       << true << true << true << QString() << QString();
    QTest::newRow("surprises off") << QStringLiteral("clippy") << QString() << true << false << false << QString()
                                   << QString();
}

void TestAppModelSurprises::titles()
{
    QFETCH(QString, title);
    QFETCH(QString, domain);
    QFETCH(bool, isBrowser);
    QFETCH(bool, inSession);
    QFETCH(bool, surprises);
    QFETCH(QString, line);
    QFETCH(QString, logged);
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday, surprises);
    if (inSession)
        model.startSession(
            QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    // Drops what the start sent to the panels, so the flashes counted below can come from the
    // title alone.
    rig.panels.calls.clear();
    model.noticeTitle(title, domain.isEmpty() ? std::nullopt : std::optional(domain), isBrowser);
    QCOMPARE(model.eggLine(), line);
    QCOMPARE(eggFlashes(rig), line.isEmpty() ? 0 : 1);
    // Of these eggs only the paperclip's brings a figure along, and it also marks the paperclip as
    // found for good. The other lines leave both untouched.
    QCOMPARE(named(model.eggGuest()), logged == u"clippy" ? QStringLiteral("paperclip") : QStringLiteral("none"));
    QCOMPARE(model.settings().paperclipFound(), logged == u"clippy");
    const StringMap expected = logged.isEmpty() ? StringMap() : StringMap { { logged, QStringLiteral("2026-03-10") } };
    QCOMPARE(model.settings().surpriseLog(), expected);
}

void TestAppModelSurprises::titleEggsOncePerDay()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    const QString song = QStringLiteral("Never Gonna Give You Up");
    // The same title twice on one day: the second finds the first's log entry and stays silent.
    model.noticeTitle(song, std::nullopt, true);
    model.noticeTitle(song, std::nullopt, true);
    QCOMPARE(eggFlashes(rig), 1);
    // A title seen while looking around counts too, and a new day brings the egg again.
    rig.clock.set(plainTuesday.addDays(1));
    // This time the title arrives by the other route, from the window in front, which the model
    // looks at during its ticks. No call to noticeTitle() is needed.
    rig.front.activate(frontWindowInfo(3, QStringLiteral("firefox"), QStringLiteral("Firefox"), song));
    rig.run(5);
    QCOMPARE(eggFlashes(rig), 2);
    QCOMPARE(model.settings().surpriseLog().value(QStringLiteral("rickroll")), QStringLiteral("2026-03-11"));
}

// A summons must be the word itself, give or take case and punctuation, or begin with the set
// phrase. "buy paperclips" merely contains the word and stays an ordinary thought, so real notes
// are not swallowed.
void TestAppModelSurprises::captures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<bool>("summons");

    QTest::newRow("clippy") << QStringLiteral("Clippy!") << true << true;
    QTest::newRow("paperclip") << QStringLiteral("paperclip") << true << true;
    QTest::newRow("it looks like") << QStringLiteral("It looks like I'm writing a letter") << true << true;
    QTest::newRow("a thought") << QStringLiteral("buy paperclips") << true << false;
    QTest::newRow("surprises off") << QStringLiteral("clippy") << false << false;
}

void TestAppModelSurprises::captures()
{
    QFETCH(QString, text);
    QFETCH(bool, surprises);
    QFETCH(bool, summons);
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday, surprises);
    rig.statusItem.showing = true;
    // Left over from an earlier visit. A summons has to clear it so that the paperclip opens with
    // its buttons, while an ordinary thought leaves it alone.
    model.setPaperclipReply(QStringLiteral("an old reply"));
    // False in both cases, since neither a summons nor a thought starts a session. The checks
    // below tell the two apart.
    QVERIFY(!model.handleCapture(text));
    QCOMPARE(showsPaperclip(model, PaperclipTip::found), summons);
    QCOMPARE(model.settings().paperclipFound(), summons);
    QCOMPARE(model.paperclipJustFound(), summons);
    QCOMPARE(rig.statusItem.closes, summons ? 1 : 0);
    QCOMPARE(model.paperclipReply().has_value(), !summons);
    // The text goes one way or the other: a summons is used up by the paperclip, and anything else
    // is kept in the jar.
    QCOMPARE(model.jar().items().isEmpty(), summons);
    // Only the letter tip is logged.
    QVERIFY(model.settings().surpriseLog().isEmpty());
}

// Being found is remembered in the settings, while paperclipJustFound() speaks only of the current
// summons. So the second one still shows the paperclip, but no longer as a discovery.
void TestAppModelSurprises::foundOnlyTheFirstTime()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    model.summonPaperclip(PaperclipTip::found);
    QVERIFY(model.paperclipJustFound());
    model.dismissNudge();
    model.summonPaperclip(PaperclipTip::found);
    QVERIFY(!model.paperclipJustFound());
    QVERIFY(showsPaperclip(model, PaperclipTip::found));
}

// Nine is too few, and the count need not be exactly ten: at twelve the line still comes, with the
// number as "12th" in place of "Tenth". The wording is the same for the three personalities used
// here.
void TestAppModelSurprises::tenthCatch_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("surprises");
    QTest::addColumn<Personality>("personality");
    QTest::addColumn<QString>("line");

    QTest::newRow("ninth") << 9 << true << Personality::gremlin << QString();
    QTest::newRow("tenth") << 10 << true << Personality::gremlin
                           << QStringLiteral("Tenth Steam today. Should I just add it to your plan?");
    QTest::newRow("tenth, grandpa") << 10 << true << Personality::grandpa
                                    << QStringLiteral("Tenth Steam today. Should I just add it to your plan?");
    QTest::newRow("twelfth") << 12 << true << Personality::duchess
                             << QStringLiteral("12th Steam today. Should I just add it to your plan?");
    QTest::newRow("surprises off") << 10 << false << Personality::gremlin << QString();
}

void TestAppModelSurprises::tenthCatch()
{
    QFETCH(int, count);
    QFETCH(bool, surprises);
    QFETCH(Personality, personality);
    QFETCH(QString, line);
    ModelRig rig;
    rig.makeSettings().setPersonality(personality);
    AppModel &model = ready(rig, plainTuesday, surprises);
    ActivitySnapshot steam;
    steam.bundleID = QStringLiteral("steam");
    steam.appName = QStringLiteral("Steam");
    model.setContext(steam);
    // The count is put in place by hand, under the application's display name. tenthCatchLine()
    // reads it and does not add the current catch, so 9 stays below the limit.
    model.history().updateToday([count](DayStats &day) { day.distractions[QStringLiteral("Steam")].count = count; });
    const std::optional<QString> said = model.tenthCatchLine(QStringLiteral("Steam"));
    QCOMPARE(said.value_or(QString()), line);
    // The entry is written only when the line is really said. A ninth catch that logged itself
    // would silence the tenth.
    QCOMPARE(model.settings().surpriseLog().contains(QStringLiteral("tenth")), !line.isEmpty());
}

// Both applications have reached ten, but they share one log id. Steam's line uses up the day, and
// Solitaire goes without.
void TestAppModelSurprises::tenthCatchOncePerDay()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    ActivitySnapshot front;
    front.bundleID = QStringLiteral("steam");
    front.appName = QStringLiteral("Steam");
    model.setContext(front);
    model.history().updateToday([](DayStats &day) {
        day.distractions[QStringLiteral("Steam")].count = 10;
        day.distractions[QStringLiteral("Solitaire")].count = 10;
    });
    QVERIFY(model.tenthCatchLine(QStringLiteral("Steam")));
    // The context moves along with the name asked about, so the refusal comes from the log and not
    // from a mismatch with what is in front.
    front.appName = QStringLiteral("Solitaire");
    model.setContext(front);
    QCOMPARE(model.tenthCatchLine(QStringLiteral("Solitaire")), std::nullopt);
}

// The entry is either a day or the word "off". Counted from 10 March 2026, 9 February is 29 days
// back and still too recent, while 8 February is 30 days back and allows the tip again. Text that
// is no proper day counts as not available, so an unreadable entry errs on the side of silence.
void TestAppModelSurprises::letterTipAvailability_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("available");

    // Today is 2026-03-10 10:00.
    QTest::newRow("never shown") << QString() << true;
    QTest::newRow("switched off") << QStringLiteral("off") << false;
    QTest::newRow("not a day") << QStringLiteral("2026-3-1") << false;
    QTest::newRow("shown today") << QStringLiteral("2026-03-10") << false;
    QTest::newRow("29 days ago") << QStringLiteral("2026-02-09") << false;
    QTest::newRow("30 days ago") << QStringLiteral("2026-02-08") << true;
}

void TestAppModelSurprises::letterTipAvailability()
{
    QFETCH(QString, entry);
    QFETCH(bool, available);
    ModelRig rig;
    // An empty column means that the log has no entry at all, which is not the same as an entry
    // with empty text.
    if (!entry.isEmpty())
        rig.makeSettings().setSurpriseLog({ { QStringLiteral("letterTip"), entry } });
    AppModel &model = ready(rig, plainTuesday);
    QCOMPARE(model.letterTipAvailable(), available);
}

void TestAppModelSurprises::logKeepsOneEntryPerId()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    // Attached after the model is ready, so the three signals counted below belong to the three
    // entries written here.
    QSignalSpy changed(&model.settings(), &SettingsStore::surpriseLogChanged);
    // With a day given, the entry is written for that day, and without one for today. The old day
    // makes doneToday() false for this id until it is logged again, which replaces the entry
    // instead of adding a second.
    model.logSurprise(QStringLiteral("tenth"), QStringLiteral("2026-03-01"));
    model.logSurprise(QStringLiteral("bed"));
    QVERIFY(!model.doneToday(QStringLiteral("tenth")));
    QVERIFY(model.doneToday(QStringLiteral("bed")));
    model.logSurprise(QStringLiteral("tenth"));
    const StringMap expected { { QStringLiteral("bed"), QStringLiteral("2026-03-10") },
        { QStringLiteral("tenth"), QStringLiteral("2026-03-10") } };
    QCOMPARE(model.settings().surpriseLog(), expected);
    QCOMPARE(changed.size(), 3);
    // Stored at once: a fresh store over the same defaults reads it back.
    SettingsStore again(*rig.defaults);
    QCOMPARE(again.surpriseLog(), expected);
}

void TestAppModelSurprises::letterTipWhileWriting()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    writeLetter(rig);
    rig.run(9);
    QVERIFY(!model.nudge());
    // Seen at tick 5, still there at tick 10: only 5 s. Tick 15 is 10 s after the first sight.
    rig.run(6);
    QVERIFY(showsPaperclip(model, PaperclipTip::letter));
    QCOMPARE(model.settings().surpriseLog().value(QStringLiteral("letterTip")), QStringLiteral("2026-03-10"));
    QVERIFY(model.paperclipJustFound());
    QVERIFY(model.settings().paperclipFound());

    // Once shown, not again the same month.
    model.dismissNudge();
    // The letter is still in front and thirty ticks would be enough, so on day 29 only the log
    // holds the tip back. One day later the same thirty ticks bring it.
    rig.clock.set(plainTuesday.addDays(29));
    rig.run(30);
    QVERIFY(!model.nudge());
    rig.clock.set(plainTuesday.addDays(30));
    rig.run(30);
    QVERIFY(showsPaperclip(model, PaperclipTip::letter));
    QVERIFY(!model.paperclipJustFound());
}

void TestAppModelSurprises::letterTipWaitsForCalm()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    // Something else in front breaks the watch; a letter in a terminal is no letter.
    rig.front.activate(frontWindowInfo(
        8, QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"), QStringLiteral("letter.txt - vim")));
    rig.run(30);
    QVERIFY(!model.nudge());
    writeLetter(rig);
    rig.media.camera = true;
    rig.run(30);
    QVERIFY(!model.nudge());
    // The watch on the letter goes on while the camera holds the tip back. That is why five ticks
    // suffice once the camera is off, instead of the full wait from a first sight.
    QVERIFY(model.letterSince());
    rig.media.camera = false;
    rig.run(5);
    QVERIFY(showsPaperclip(model, PaperclipTip::letter));
    // Showing the tip ends the watch, so a later one has to begin with a new first sight.
    QCOMPARE(model.letterSince(), std::nullopt);

    // Not while a session runs, and the watch starts over after it.
    ModelRig second;
    AppModel &busy = ready(second, plainTuesday);
    busy.startSession(QStringLiteral("Report"), 25, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    writeLetter(second);
    second.run(60);
    QVERIFY(!busy.nudge());
    QCOMPARE(busy.letterSince(), std::nullopt);
}

void TestAppModelSurprises::paperclipReplies()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    model.summonPaperclip(PaperclipTip::letter);
    QSet<QString> seen;
    // Two hundred rounds leave ample room for each of the four replies to turn up even if they are
    // picked at random, so the test does not depend on luck in practice.
    for (int i = 0; i < 200; ++i) {
        model.paperclipYes();
        QVERIFY(model.paperclipReply());
        QVERIFY2(AppModel::paperclipReplies().contains(*model.paperclipReply()), qPrintable(*model.paperclipReply()));
        seen << *model.paperclipReply();
    }
    QCOMPARE(seen.size(), 4);
    // Answering yes changes the words but does not close the nudge.
    QVERIFY(showsPaperclip(model, PaperclipTip::letter));
    // A new summoning starts again with the buttons.
    model.summonPaperclip(PaperclipTip::letter);
    QCOMPARE(model.paperclipReply(), std::nullopt);
}

void TestAppModelSurprises::neverAgainIsRemembered()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    writeLetter(rig);
    rig.run(15);
    QVERIFY(showsPaperclip(model, PaperclipTip::letter));
    model.paperclipNeverAgain();
    QCOMPARE(model.paperclipReply(), QStringLiteral("Okay. (I wasn't going to.)"));
    // The word replaces the day that showing the tip had written a moment before, so the thirty
    // days no longer apply.
    QCOMPARE(model.settings().surpriseLog().value(QStringLiteral("letterTip")), QStringLiteral("off"));
    QVERIFY(showsPaperclip(model, PaperclipTip::letter));
    // The nudge stays up long enough for the reply to be read, then closes after neverAgainCloseMs
    // of real time. The rig's clock has no part in this, so the test waits in the event loop, with
    // a second to spare.
    QTRY_VERIFY_WITH_TIMEOUT(!model.nudge(), AppModel::neverAgainCloseMs + 1000);

    // Remembered across a restart and for good.
    rig.model.reset();
    rig.settings.reset();
    // Makes a new store over the same defaults, which is how the "off" written before reaches the
    // new model.
    rig.makeSettings().setSurprises(true);
    AppModel &later = rig.build();
    rig.link();
    // Far more than thirty days on, with the letter still in front: a mere date in the log would
    // let the tip return by now.
    rig.clock.set(plainTuesday.addDays(400));
    rig.run(60);
    QVERIFY(!later.nudge());
    QVERIFY(!later.letterTipAvailable());
}

// Here the nudge that asked for the delayed close is gone before the close is due, and another has
// taken its place. The close must take down only the paperclip it was meant for.
void TestAppModelSurprises::neverAgainLeavesAnotherNudge()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    model.summonPaperclip(PaperclipTip::letter);
    model.paperclipNeverAgain();
    model.dismissNudge();
    model.showNudge(NudgeKind::endOfDay());
    // The close's time runs out while the event loop is held; the loop's next pass carries it
    // out.
    QThread::msleep(AppModel::neverAgainCloseMs + 50);
    QCoreApplication::processEvents();
    QCOMPARE(model.nudge(), NudgeKind::endOfDay());
}

void TestAppModelSurprises::tryPaperclipTakesThePersonality()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    model.summonPaperclip(PaperclipTip::found);
    // Read after the summons, so only a refresh caused by tryPaperclip() can raise it. The status
    // item has to be redrawn because the personality changes.
    const int refreshes = rig.statusItem.refreshes;
    model.tryPaperclip();
    QCOMPARE(named(std::optional(model.settings().personality())), QStringLiteral("paperclip"));
    QCOMPARE(named(std::optional(model.activePersonality())), QStringLiteral("paperclip"));
    QVERIFY(!model.nudge());
    QVERIFY(rig.statusItem.refreshes > refreshes);
}

// A preview is asked for by hand, so it also works with surprises off, as the second row shows.
// The rows mix days that bring a guest with one that brings a spoken line.
void TestAppModelSurprises::previewSurprise_data()
{
    QTest::addColumn<Occasion>("occasion");
    QTest::addColumn<bool>("surprises");

    QTest::newRow("halloween") << Occasion::halloween << true;
    QTest::newRow("halloween, surprises off") << Occasion::halloween << false;
    QTest::newRow("pirate day") << Occasion::pirateDay << true;
    QTest::newRow("programmer's day") << Occasion::programmersDay << true;
}

void TestAppModelSurprises::previewSurprise()
{
    QFETCH(Occasion, occasion);
    QFETCH(bool, surprises);
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday, surprises);
    // One tick goes by before the refreshes are read, so what that tick does to the status item is
    // not taken for the work of the preview.
    rig.run(1);
    const int refreshes = rig.statusItem.refreshes;
    model.previewSurprise(occasion);
    QVERIFY(rig.statusItem.refreshes > refreshes);
    // The expectation comes from the same table of visits the model uses, so a day without a guest
    // is checked for having none.
    const std::optional<GuestVisit> guest = visit(occasion, 1);
    QCOMPARE(showsGuest(model), guest.has_value());
    if (guest)
        QCOMPARE(model.nudge()->visit, *guest);
    QCOMPARE(model.eggLine(), occasion == Occasion::pirateDay ? QStringLiteral("Arr. Back to work.") : QString());
    // The guest shows either way, but occasion() names the previewed day only with surprises on.
    QCOMPARE(named(model.occasion()), named(surprises ? std::optional(occasion) : std::nullopt));
    model.dismissNudge();

    // The preview lasts 20 seconds: after 19 ticks it still holds, and the next one ends it.
    rig.run(19);
    QCOMPARE(named(model.occasion()), named(surprises ? std::optional(occasion) : std::nullopt));
    rig.run(1);
    QCOMPARE(named(model.occasion()), QStringLiteral("none"));
    QCOMPARE(model.previewUntil(), std::nullopt);
    // Previews write nothing down, so the real day is untouched.
    QVERIFY(model.settings().surpriseLog().isEmpty());
    QVERIFY(!model.nudge());
}

// The end of a preview must not depend on the setting. If it were skipped while surprises are off,
// the previewed Christmas would reappear when they are turned on again.
void TestAppModelSurprises::previewEndsEvenWithSurprisesOff()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday);
    model.previewSurprise(Occasion::christmas);
    model.settings().setSurprises(false);
    rig.run(21);
    QCOMPARE(model.previewOccasion(), std::nullopt);
    model.settings().setSurprises(true);
    QCOMPARE(named(model.occasion()), QStringLiteral("none"));
}

void TestAppModelSurprises::previewPaperclip()
{
    ModelRig rig;
    AppModel &model = ready(rig, plainTuesday, false);
    // Leaves a reply behind from an earlier visit, so that the preview has something to clear.
    model.summonPaperclip(PaperclipTip::found);
    model.paperclipYes();
    model.dismissNudge();
    model.previewPaperclip();
    QVERIFY(showsPaperclip(model, PaperclipTip::letter));
    QCOMPARE(model.paperclipReply(), std::nullopt);
    QVERIFY(!model.paperclipJustFound());
    QVERIFY(model.settings().surpriseLog().isEmpty());
}

// The search begins tomorrow and includes the last day of the span: from 28 October, 3 days reach
// the 31st. The row with 2 days and the anniversary row begin on the same date, and the
// anniversary falls on the second day, so it is the install date that makes the difference between
// nothing and something.
void TestAppModelSurprises::nextOccasion_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("within");
    QTest::addColumn<QString>("installedOn");
    QTest::addColumn<std::optional<Occasion>>("occasion");
    QTest::addColumn<QDate>("on");

    QTest::newRow("new year's eve tomorrow")
        << QDate(2026, 12, 30) << 400 << QString() << std::optional(Occasion::newYearsEve) << QDate(2026, 12, 31);
    QTest::newRow("today is left out") << QDate(2026, 12, 31) << 400 << QString() << std::optional(Occasion::newYear)
                                       << QDate(2027, 1, 1);
    QTest::newRow("nothing near enough") << QDate(2026, 3, 10) << 2 << QString() << std::optional<Occasion>()
                                         << QDate();
    QTest::newRow("the last day counts") << QDate(2026, 10, 28) << 3 << QString() << std::optional(Occasion::halloween)
                                         << QDate(2026, 10, 31);
    QTest::newRow("anniversary") << QDate(2026, 3, 10) << 400 << QStringLiteral("2025-03-12")
                                 << std::optional(Occasion::anniversary) << QDate(2026, 3, 12);
}

void TestAppModelSurprises::nextOccasion()
{
    QFETCH(QDate, today);
    QFETCH(int, within);
    QFETCH(QString, installedOn);
    QFETCH(std::optional<Occasion>, occasion);
    QFETCH(QDate, on);
    ModelRig rig;
    rig.makeSettings().setInstalledOn(installedOn);
    // The middle of the afternoon, on purpose. The answer has to be midnight of the day found, not
    // this hour carried over.
    AppModel &model = ready(rig, QDateTime(today, QTime(15, 30), Qt::UTC));
    rig.run(1);
    const auto next = model.nextOccasion(within);
    QCOMPARE(next.has_value(), occasion.has_value());
    if (next) {
        QCOMPARE(named(std::optional(next->first)), named(occasion));
        QCOMPARE(next->second, QDateTime(on, QTime(0, 0), Qt::UTC));
    }
}

void TestAppModelSurprises::buddiesBlinkTogether_data()
{
    QTest::addColumn<QString>("phase"); // the member's
    QTest::addColumn<qint64>("heardMs"); // before each second
    QTest::addColumn<bool>("joined"); // else hosting; "joining" below
    QTest::addColumn<bool>("joining");
    QTest::addColumn<bool>("blinks");

    // The remaining rows change one thing at a time from this one. A member counts as present up
    // to and including 25 seconds after last being heard from, so 25000 ms passes and 25500 ms
    // does not.
    QTest::newRow("host, all focused") << "focus" << qint64(0) << false << false << true;
    QTest::newRow("guest, all focused") << "focus" << qint64(0) << true << false << true;
    QTest::newRow("heard 25 s ago") << "focus" << qint64(25000) << false << false << true;
    QTest::newRow("heard 25.5 s ago") << "focus" << qint64(25500) << false << false << false;
    QTest::newRow("a member on a break") << "rest" << qint64(0) << false << false << false;
    QTest::newRow("still joining") << "focus" << qint64(0) << true << true << false;
}

void TestAppModelSurprises::buddiesBlinkTogether()
{
    QFETCH(QString, phase);
    QFETCH(qint64, heardMs);
    QFETCH(bool, joined);
    QFETCH(bool, joining);
    QFETCH(bool, blinks);
    ModelRig rig;
    // Ten seconds past a minute: 25 minutes on, the blink waits for the next top of a minute.
    AppModel &model = ready(rig, plainTuesday.addSecs(10));
    BuddyRoom &room = model.buddies();
    room.setEnabled(true);
    // Joining is asked about first, since the row for it has both flags set.
    room.setRole(joining ? BuddyRole::joining(QStringLiteral("Kim"))
            : joined     ? BuddyRole::joined(QStringLiteral("kim-id"), QStringLiteral("Kim"))
                         : BuddyRole::hosting());
    // Sixty minutes, longer than the 1700 seconds played below, so the session cannot end on its
    // own before the check is done.
    model.startSession(QStringLiteral("Write"), 60, std::nullopt, std::nullopt, SessionOrigin::typed, std::nullopt);
    const QString line = QStringLiteral("Everyone's been focused for 25 minutes. Look at you lot.");

    QList<QDateTime> blinked;
    // Runs from 10:00:10 to 10:28:30. The blink is due at 10:26:00, so two more full minutes,
    // 10:27 and 10:28, pass in which a repeat would show.
    for (int second = 0; second < 1700; ++second) {
        rig.clock.advance(1);
        BuddyStatus kim;
        kim.id = QStringLiteral("kim-id");
        kim.name = QStringLiteral("Kim");
        kim.mood = QStringLiteral("focused");
        kim.phase = phase;
        // The member is set anew each second with a time that moves along with the clock. Its age
        // at each tick thus stays at heardMs instead of growing, which is why the loop calls
        // tick() itself and does not use rig.run().
        room.setBuddies({ Buddy { kim, rig.clock.now().addMSecs(-heardMs), joined } });
        const int flashes = eggFlashes(rig);
        model.tick();
        // A rise in the count ties the flash to this very tick, and the line tells it apart from
        // any other egg.
        if (eggFlashes(rig) > flashes && model.eggLine() == line) {
            blinked << rig.clock.now();
            QVERIFY(model.buddiesBlinking());
            QVERIFY(model.blinking());
        }
    }
    if (!blinks) {
        QVERIFY(blinked.isEmpty());
        QVERIFY(model.eggLine() != line);
        return;
    }
    // Once per stretch, at the first top of a minute 25 minutes in: the same moment on every
    // machine in the room.
    QCOMPARE(blinked.size(), 1);
    // Twenty-five minutes from 10:00:10 are up at 10:25:10, and the next full minute is 10:26:00,
    // which is 26 minutes after plainTuesday.
    QCOMPARE(blinked.first(), plainTuesday.addSecs(26 * 60));
    // The blink ends in real time. The loop above never returned to the event loop, so the waiting
    // here is what lets it finish.
    QTRY_VERIFY(!model.buddiesBlinking());
    QVERIFY(!model.blinking());
}

QTEST_GUILESS_MAIN(TestAppModelSurprises)
#include "TestAppModelSurprises.moc"
