/*
 * Covers the report on the day, from the rules for its texts up to the page on screen. The first
 * slots are mostly tables that feed days, plan items and switches to the TodayReport functions and
 * compare the lines they return, where a line that should not appear is an empty optional. Later
 * slots look up application icons through desktop entries in a temporary folder, watch a TodayView
 * follow its stores, and click a link to change the model's route, which PopoverRoot answers by
 * swapping its screen. The icon slot changes state shared by the whole process and puts it back at
 * its end.
 */
#include "companion/views/AppIcon.h"
#include "dayviews/AppIcons.h"
#include "dayviews/ReceiptView.h"
#include "dayviews/SuspectRow.h"
#include "dayviews/TodayReport.h"
#include "dayviews/TodayView.h"
#include "popover/PopoverRoot.h"

#include "companion/views/Environment.h"
#include "companion/views/Eyes.h"
#include "companion/views/LinkButton.h"
#include "engine/EngineFakes.h"
#include "engine/Fmt.h"
#include "storage/HistoryStore.h"
#include "storage/PlanStore.h"
#include "MetaTypes.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

// QTest keeps table cells by meta-type; this declares Mood as one, so it can be a column.
Q_DECLARE_METATYPE(Mood)

using TodayReport::Link;
using TodayReport::StatLine;

namespace {

// Leaving out the app makes a stat for a label with no application behind it, such as a website;
// its row then has no icon and falls back to the symbol for the label.
DistractionStat reportStat(qint64 count, qint64 seconds, std::optional<QString> app = std::nullopt)
{
    DistractionStat s;
    s.count = count;
    s.seconds = seconds;
    s.bundleID = std::move(app);
    return s;
}

// The estimate is in minutes but the time spent is in seconds, so 25 and 1500 are the same length.
// Each item gets an id of its own, since the texts are all alike.
PlanItem reportPlanItem(qint64 estimate, bool done, qint64 spent)
{
    PlanItem item;
    item.id = QUuid::createUuid();
    item.text = QStringLiteral("Task");
    item.estimate = estimate;
    item.done = done;
    item.spent = spent;
    return item;
}

} // namespace

class TestTodayReport : public QObject
{
    Q_OBJECT

private slots:
    void statLines_data();
    void statLines();
    void summaryLine_data();
    void summaryLine();
    void planLine_data();
    void planLine();
    void coachingLine_data();
    void coachingLine();
    void links();
    void personalityLines();
    void verdictMood_data();
    void verdictMood();
    void suspectSymbol_data();
    void suspectSymbol();
    void suspectTexts_data();
    void suspectTexts();
    void appIconsById();
    void pageShowsTheDay();
    void linksChangeTheRoute();
    void thePopoverShowsThePages();
};

void TestTodayReport::statLines_data()
{
    QTest::addColumn<DayStats>("day");
    QTest::addColumn<QList<StatLine>>("lines");

    // Builds the expected list. Three lines open it and one closes it; the top distraction goes
    // between them when there is one, so a day has four lines or five.
    const auto fixed = [](const QString &escapes, const QString &hole, const QString &recovery,
                           std::optional<StatLine> top, const QString &checking) {
        QList<StatLine> lines { { escapes, QStringLiteral("attempted escapes") },
            { hole, QStringLiteral("longest rabbit hole") }, { recovery, QStringLiteral("fastest recovery") } };
        if (top)
            lines << *top;
        lines << StatLine { checking, QStringLiteral("“just checking something”") };
        return lines;
    };
    const QString dash = QStringLiteral("—");

    // On an empty day the counters read 0, while the two durations read as a dash.
    QTest::newRow("no record yet") << DayStats() << fixed(QStringLiteral("0"), dash, dash, std::nullopt, "0");

    // This one object grows from row to row. Streaming it into the table stores a copy, so later
    // changes do not reach rows already added. Here 95 seconds become "1m 35s".
    DayStats day;
    day.escapes = 4;
    day.longestRabbitHole = 95;
    day.fastestRecovery = 45;
    day.justChecking = 2;
    day.distractions.insert(QStringLiteral("Reddit"), reportStat(1, 30));
    QTest::newRow("one incident") << day
                                  << fixed(QStringLiteral("4"), QStringLiteral("1m 35s"), QStringLiteral("45 sec"),
                                         StatLine { QStringLiteral("1"), QStringLiteral("Reddit incident") },
                                         QStringLiteral("2"));

    // YouTube has 3 incidents in 10 seconds against Reddit's 1 in 30, so the top label is chosen
    // by count and not by time. A recovery of 0 is a real result and reads "0 sec", not a dash.
    day.distractions.insert(QStringLiteral("YouTube"), reportStat(3, 10));
    day.fastestRecovery = 0;
    QTest::newRow("three incidents, recovery of 0")
        << day
        << fixed(QStringLiteral("4"), QStringLiteral("1m 35s"), QStringLiteral("0 sec"),
               StatLine { QStringLiteral("3"), QStringLiteral("YouTube incidents") }, QStringLiteral("2"));

    // Unlike a recovery of 0, a rabbit hole of 0 seconds does read as a dash. A label counted 0
    // times still gets its line, and 0 takes the plural.
    DayStats zeroHole;
    zeroHole.longestRabbitHole = 0;
    zeroHole.distractions.insert(QStringLiteral("News"), reportStat(0, 5));
    QTest::newRow("a label counted 0 times")
        << zeroHole
        << fixed(QStringLiteral("0"), dash, dash, StatLine { QStringLiteral("0"), QStringLiteral("News incidents") },
               QStringLiteral("0"));
}

void TestTodayReport::statLines()
{
    QFETCH(DayStats, day);
    QFETCH(QList<StatLine>, lines);
    QCOMPARE(TodayReport::statLines(day), lines);
}

void TestTodayReport::summaryLine_data()
{
    QTest::addColumn<qint64>("focus");
    QTest::addColumn<qint64>("sessions");
    QTest::addColumn<qint64>("breaks");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(0) << "Focused 0m · 0 sessions done · 0 breaks";
    // 3900 seconds are 1 hour and 5 minutes. The singular is for exactly 1; the rows around this
    // one show that 0 takes the plural just as larger numbers do.
    QTest::newRow("one of each") << qint64(3900) << qint64(1) << qint64(1)
                                 << "Focused 1h 5m · 1 session done · 1 break";
    QTest::newRow("one session, no break")
        << qint64(3900) << qint64(1) << qint64(0) << "Focused 1h 5m · 1 session done · 0 breaks";
    QTest::newRow("many") << qint64(600) << qint64(4) << qint64(3) << "Focused 10m · 4 sessions done · 3 breaks";
}

void TestTodayReport::summaryLine()
{
    QFETCH(qint64, focus);
    QFETCH(qint64, sessions);
    QFETCH(qint64, breaks);
    QFETCH(QString, line);
    DayStats day;
    day.focusSeconds = focus;
    day.sessionsCompleted = sessions;
    day.sessionsStarted = sessions + 5; // started sessions are not what the line counts
    day.breaks = breaks;
    QCOMPARE(TodayReport::summaryLine(day), line);
}

void TestTodayReport::planLine_data()
{
    QTest::addColumn<QList<PlanItem>>("items");
    QTest::addColumn<bool>("dailyPlan");
    QTest::addColumn<QString>("line"); // null: no line

    const QList<PlanItem> three { reportPlanItem(25, true, 1500), reportPlanItem(45, false, 2400), reportPlanItem(60, false, 0) };
    // One item of three is done. The estimates add up to 130 minutes, "2h 10m", and the time taken
    // counts unfinished items too: 1500 + 2400 = 3900 seconds, "1h 5m".
    QTest::newRow("three items") << three << true << "Plan 1/3 · planned 2h 10m · took 1h 5m";
    QTest::newRow("plan switched off") << three << false << QString();
    QTest::newRow("nothing planned today") << QList<PlanItem>() << true << QString();
    // A hand-edited plan with absurd numbers stops at the largest, never goes negative.
    const QList<PlanItem> absurd { reportPlanItem(std::numeric_limits<qint64>::max() / 2, false,
                                       std::numeric_limits<qint64>::max()),
        reportPlanItem(10, false, 10) };
    // Two different steps have to stop at the largest number. Half the maximum in minutes still
    // fits, but not once it is turned into seconds; the time taken is already at the maximum
    // before 10 more are added. The expected text goes through Fmt::hm itself, so this row tests
    // the limit and not the format.
    QTest::newRow("sums saturate") << absurd << true
                                   << QStringLiteral("Plan 0/2 · planned ")
            + Fmt::hm(std::numeric_limits<qint64>::max()) + QStringLiteral(" · took ")
            + Fmt::hm(std::numeric_limits<qint64>::max());
}

void TestTodayReport::planLine()
{
    QFETCH(QList<PlanItem>, items);
    QFETCH(bool, dailyPlan);
    QFETCH(QString, line);
    const std::optional<QString> shown = TodayReport::planLine(items, dailyPlan);
    // isNull() is true for QString() but not for an empty text, so the table can ask for no line
    // at all. Presence is compared first, and the text is read only when there is one.
    QCOMPARE(shown.has_value(), !line.isNull());
    if (shown)
        QCOMPARE(*shown, line);
}

void TestTodayReport::coachingLine_data()
{
    QTest::addColumn<bool>("breakCoach");
    QTest::addColumn<bool>("stuckCheck");
    QTest::addColumn<qint64>("screenBreaks");
    QTest::addColumn<qint64>("stuck");
    QTest::addColumn<QString>("line");
    // Each part needs both its own switch and a count above 0. Here the 5 stuck moments are left
    // out because their switch is off; with both switches on and nothing counted there is no line
    // at all, not an empty one.
    QTest::newRow("one screen break") << true << false << qint64(1) << qint64(5) << "1 screen break";
    QTest::newRow("both") << true << true << qint64(2) << qint64(3) << "2 screen breaks · stuck 3×";
    QTest::newRow("only stuck") << false << true << qint64(2) << qint64(1) << "stuck 1×";
    QTest::newRow("both on, nothing counted") << true << true << qint64(0) << qint64(0) << QString();
    QTest::newRow("both off") << false << false << qint64(4) << qint64(4) << QString();
}

void TestTodayReport::coachingLine()
{
    QFETCH(bool, breakCoach);
    QFETCH(bool, stuckCheck);
    QFETCH(qint64, screenBreaks);
    QFETCH(qint64, stuck);
    QFETCH(QString, line);
    DayStats day;
    day.screenBreaks = screenBreaks;
    day.stuckMoments = stuck;
    const std::optional<QString> shown = TodayReport::coachingLine(day, breakCoach, stuckCheck);
    QCOMPARE(shown.has_value(), !line.isNull());
    if (shown)
        QCOMPARE(*shown, line);
}

void TestTodayReport::links()
{
    QCOMPARE(TodayReport::links(false, false, false), QList<Link>());
    // The third flag alone brings the receipt link, and with all three set the links keep a fixed
    // order. The extra parentheses stop the preprocessor from splitting the macro's arguments at
    // the commas inside the braces.
    QCOMPARE(
        TodayReport::links(false, false, true), (QList<Link> { { QStringLiteral("Print receipt"), Route::receipt } }));
    QCOMPARE(TodayReport::links(true, true, true),
        (QList<Link> { { QStringLiteral("Patterns"), Route::patterns }, { QStringLiteral("Trophies"), Route::trophies },
            { QStringLiteral("Print receipt"), Route::receipt } }));
}

void TestTodayReport::personalityLines()
{
    QCOMPARE(TodayReport::emptyDayLine(Personality::deadpan), QStringLiteral("NO INCIDENTS LOGGED."));
    QCOMPARE(TodayReport::emptyDayLine(Personality::gremlin), QStringLiteral("No crimes yet. Suspicious in itself."));
    // The verdict has no quotation marks here; the page puts them round it when it shows the line.
    QCOMPARE(TodayReport::verdictLine(Personality::deadpan),
        QStringLiteral("OBSERVATION COMPLETE. HUMAN PERFORMANCE: ACCEPTABLE."));
    QCOMPARE(TodayReport::verdictLine(Personality::paperclip),
        QStringLiteral("It looks like you had a day. Would you like to see it again?"));
    QCOMPARE(TodayReport::verdictLine(Personality::duchess),
        QStringLiteral("Mother would be… moderately less disappointed."));
}

void TestTodayReport::verdictMood_data()
{
    QTest::addColumn<Mood>("mood");
    QTest::addColumn<Mood>("shown");
    // Of the moods tried here only tired is kept; the other three are shown as focused.
    QTest::newRow("tired") << Mood::tired << Mood::tired;
    QTest::newRow("annoyed") << Mood::annoyed << Mood::focused;
    QTest::newRow("idle") << Mood::idle << Mood::focused;
    QTest::newRow("smug") << Mood::smug << Mood::focused;
}

void TestTodayReport::verdictMood()
{
    QFETCH(Mood, mood);
    QFETCH(Mood, shown);
    QVERIFY(TodayReport::verdictMood(mood) == shown);
}

void TestTodayReport::suspectSymbol_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("symbol");
    QTest::newRow("YouTube") << "YouTube"
                             << "play.rectangle";
    QTest::newRow("Netflix") << "Netflix"
                             << "play.rectangle";
    // Capitals make no difference to the match.
    QTest::newRow("TWITCH") << "TWITCH"
                            << "play.rectangle";
    QTest::newRow("Hacker News") << "Hacker News"
                                 << "bubble.left.and.bubble.right";
    QTest::newRow("X") << "X"
                       << "at";
    QTest::newRow("News") << "News"
                          << "newspaper";
    QTest::newRow("eBay") << "eBay"
                          << "cart";
    QTest::newRow("9GAG") << "9GAG"
                          << "photo.on.rectangle";
    // The label has to match as a whole: a longer name that starts with a known one, or a known
    // one with a space after it, gets the globe that stands for anything unknown.
    QTest::newRow("YouTube Music") << "YouTube Music"
                                   << "globe";
    QTest::newRow("Twitter Blue") << "Twitter Blue"
                                  << "globe";
    QTest::newRow("reddit, trailing space") << "reddit "
                                            << "globe";
    QTest::newRow("anything else") << "Slack"
                                   << "globe";
}

void TestTodayReport::suspectSymbol()
{
    QFETCH(QString, label);
    QFETCH(QString, symbol);
    QCOMPARE(TodayReport::suspectSymbol(label), symbol);
}

void TestTodayReport::suspectTexts_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("time");
    // One number serves as both the count and the seconds. Seconds show only below a minute: 59
    // gives "59s" and 60 gives "1m", while 3661, an hour, a minute and a second, gives "1h 1m" and
    // drops the rest.
    QTest::newRow("0") << qint64(0) << "0 times"
                       << "0s";
    QTest::newRow("1") << qint64(1) << "1 time"
                       << "1s";
    QTest::newRow("12") << qint64(12) << "12 times"
                        << "12s";
    QTest::newRow("59") << qint64(59) << "59 times"
                        << "59s";
    QTest::newRow("60") << qint64(60) << "60 times"
                        << "1m";
    QTest::newRow("3661") << qint64(3661) << "3661 times"
                          << "1h 1m";
}

void TestTodayReport::suspectTexts()
{
    QFETCH(qint64, number);
    QFETCH(QString, count);
    QFETCH(QString, time);
    QCOMPARE(TodayReport::suspectCount(number), count);
    QCOMPARE(TodayReport::suspectTime(number), time);
}

void TestTodayReport::appIconsById()
{
    QTemporaryDir home;
    // Desktop entries are looked up in the applications folder below XDG_DATA_HOME, which is set
    // to this data folder further down.
    const QString apps = home.filePath(QStringLiteral("data/applications"));
    QVERIFY(QDir().mkpath(apps));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString png = home.filePath(QStringLiteral("game.png"));
    QVERIFY(picture.save(png));
    // Writes a minimal desktop entry. The icon line is passed whole, with its key and line end, so
    // an empty argument leaves the entry with no Icon key.
    const auto entry = [&apps](const QString &id, const QByteArray &icon) {
        QFile file(apps + QLatin1Char('/') + id + QStringLiteral(".desktop"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=game\n" + icon);
    };
    entry(QStringLiteral("org.example.Game"), "Icon=" + png.toUtf8() + "\n");
    entry(QStringLiteral("org.example.Blank"), "");
    // A second folder whose entry would only be reached by building a path from the id.
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("data/applications/sub"))));
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    const QByteArray oldDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    // This folder is never created, so no application installed on the machine can answer a lookup
    // and change the result.
    qputenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("none")).toUtf8());
    // Must come after the variables are set: icons kept or entries read earlier would still belong
    // to the old folders.
    AppIcons::reset();
    QVERIFY(readEntriesAgain());
    // Which icon, not when: a turn may wait as long as a file may take (a loaded machine starts
    // the icon helper slowly).
    AppIcon::setDecoding(QString(), 0, 10000);

    QVERIFY(!AppIcons::forId(QStringLiteral("org.example.Game")).isNull());
    // An entry without an icon and an id without an entry end the same way, in a null icon.
    QVERIFY(AppIcons::forId(QStringLiteral("org.example.Blank")).isNull());
    QVERIFY(AppIcons::forId(QStringLiteral("org.example.Missing")).isNull());
    // An id is looked up as a name and is not joined into a path. Joined, this one would lead back
    // into the applications folder and to the real entry. The id with ".desktop" added is not a
    // known name either.
    QVERIFY(AppIcons::forId(QStringLiteral("../applications/org.example.Game")).isNull());
    QVERIFY(AppIcons::forId(QStringLiteral("sub/org.example.Game")).isNull());
    QVERIFY(AppIcons::forId(QStringLiteral("org.example.Game.desktop")).isNull());
    QVERIFY(AppIcons::forId(QString()).isNull());

    // Kept by id: the entry going away changes nothing for the rest of the run.
    QVERIFY(QFile::remove(apps + QStringLiteral("/org.example.Game.desktop")));
    QVERIFY(!AppIcons::forId(QStringLiteral("org.example.Game")).isNull());

    // A row with an installed application shows its icon, whatever the label says.
    AppIcons::reset();
    // The reset dropped the kept icon and the entry was removed above, so it has to be written
    // again before a row can find it.
    entry(QStringLiteral("org.example.Game"), "Icon=" + png.toUtf8() + "\n");
    SuspectRow app(QStringLiteral("YouTube"), reportStat(1, 60, QStringLiteral("org.example.Game")));
    QVERIFY(!app.icon().isNull());
    // Same label as the row before but no application id, so the symbol chosen by label takes the
    // icon's place.
    SuspectRow site(QStringLiteral("YouTube"), reportStat(1, 60));
    QVERIFY(site.icon().isNull());
    QCOMPARE(site.symbol(), QStringLiteral("play.rectangle"));
    QCOMPARE(app.height(), SuspectRow::rowHeight);

    qputenv("XDG_DATA_HOME", oldHome);
    qputenv("XDG_DATA_DIRS", oldDirs);
    // Emptied once the variables are back, so no icon from the temporary folder is left for the
    // slots that follow.
    AppIcons::reset();
    AppIcon::setDecoding(QString(), 0);
}

void TestTodayReport::pageShowsTheDay()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.settings().setPersonality(Personality::deadpan);
    TodayView view(model);
    zyEnvironment(&view, model);
    view.show();

    // A day without a record.
    QCOMPARE(view.statLines().size(), 4);
    QVERIFY(view.suspectRows().isEmpty());
    // isVisibleTo() asks whether the line is hidden within the page, whatever the state of the
    // window round it.
    QVERIFY(view.emptyLine()->isVisibleTo(&view));
    QCOMPARE(view.emptyLine()->text(), QStringLiteral("NO INCIDENTS LOGGED."));
    QCOMPARE(view.summaryLine()->text(), QStringLiteral("Focused 0m · 0 sessions done · 0 breaks"));
    QVERIFY(!view.planLine()->isVisibleTo(&view));
    QVERIFY(!view.coachingLine()->isVisibleTo(&view));
    QVERIFY(view.links().isEmpty());
    QCOMPARE(view.verdictLine()->text(), QStringLiteral("“OBSERVATION COMPLETE. HUMAN PERFORMANCE: ACCEPTABLE.”"));
    QCOMPARE(view.verdictLine()->textFormat(), Qt::PlainText);
    // The figures are a stop of the keyboard that says them, its dots read as commas.
    QVERIFY(view.figures()->focusPolicy() & Qt::TabFocus);
    // The spoken name differs from the printed lines: the label comes before its value and starts
    // with a capital, and a dash is read as "none".
    QCOMPARE(view.figures()->accessibleName(),
        QStringLiteral("Attempted escapes: 0. Longest rabbit hole: none. Fastest recovery: none. “just checking "
                       "something”: 0. Focused 0m, 0 sessions done, 0 breaks."));

    // Seven labels: the five highest, in ranking order; the page follows the history by itself.
    model.history().updateToday([](DayStats &day) {
        // The counts run from 1 for site0 to 7 for site6 and the times are all equal, so the
        // ranking rests on the count and the five highest are site6 down to site2. The tags in the
        // labels must come through as plain characters.
        for (int i = 0; i < 7; ++i)
            day.distractions.insert(QStringLiteral("<b>site%1</b>").arg(i), reportStat(i + 1, 60));
        day.screenBreaks = 2;
    });
    // The coaching and plan lines each wait for their switch. The view gets no call to refresh
    // here; the changes in the stores alone have to bring the lines up.
    model.settings().setStoredBreakCoach(true);
    model.settings().setStoredDailyPlan(true);
    // One item of 25 minutes, not done and with no time spent, gives "Plan 0/1 · planned 25m ·
    // took 0m".
    model.plan().add(QStringLiteral("Write"), 25, std::nullopt);
    QStringList rows;
    for (SuspectRow *row : view.suspectRows())
        rows << row->label();
    QCOMPARE(rows,
        (QStringList { QStringLiteral("<b>site6</b>"), QStringLiteral("<b>site5</b>"), QStringLiteral("<b>site4</b>"),
            QStringLiteral("<b>site3</b>"), QStringLiteral("<b>site2</b>") }));
    QVERIFY(!view.emptyLine()->isVisibleTo(&view));
    // The top distraction comes fourth, before the "just checking" line that held this place on
    // the empty day.
    QCOMPARE(view.statLines().at(3), (StatLine { QStringLiteral("7"), QStringLiteral("<b>site6</b> incidents") }));
    QVERIFY(view.planLine()->isVisibleTo(&view));
    QCOMPARE(view.planLine()->text(), QStringLiteral("Plan 0/1 · planned 25m · took 0m"));
    QCOMPARE(view.coachingLine()->text(), QStringLiteral("2 screen breaks"));
    QVERIFY(view.coachingLine()->isVisibleTo(&view));
    // The figures' name follows the day, the lines under the suspects with it.
    QVERIFY2(view.figures()->accessibleName().contains(
                 QStringLiteral("<b>site6</b> incidents: 7. “just checking something”: 0. Focused 0m, 0 sessions done, "
                                "0 breaks. Plan 0/1, planned 25m, took 0m. 2 screen breaks.")),
        qPrintable(view.figures()->accessibleName()));
}

void TestTodayReport::linksChangeTheRoute()
{
    ModelRig rig;
    AppModel &model = rig.build();
    model.settings().setReceipt(true);
    model.settings().setStoredPatterns(true);
    model.setRoute(Route::today);
    TodayView view(model);
    zyEnvironment(&view, model);
    view.show();
    // Receipts and patterns were switched on and trophies left alone, which makes two links.
    QCOMPARE(view.links().size(), 2);
    const QList<LinkButton *> buttons = view.findChildren<LinkButton *>();
    // The button is found by its text, so the order of the links does not matter here. The check
    // after the loop stops the slot before a null pointer could be used.
    LinkButton *receipt = nullptr;
    for (LinkButton *button : buttons) {
        if (button->text() == QStringLiteral("Print receipt"))
            receipt = button;
    }
    QVERIFY(receipt);
    QCOMPARE(receipt->symbol(), QStringLiteral("arrow.right"));
    QTest::mouseClick(receipt, Qt::LeftButton);
    QVERIFY(model.route() == Route::receipt);
}

void TestTodayReport::thePopoverShowsThePages()
{
    ModelRig rig;
    AppModel &model = rig.build();
    PopoverRoot root;
    zyEnvironment(&root, model);
    root.show();
    model.setRoute(Route::today);
    // The screen is asked for again after each change of route, because the popover replaces it.
    // qobject_cast gives null for a widget of another class, so this checks which page is showing
    // as well as that there is one.
    QVERIFY(qobject_cast<TodayView *>(root.screenWidget()));
    model.setRoute(Route::receipt);
    QVERIFY(qobject_cast<ReceiptView *>(root.screenWidget()));
}

QTEST_MAIN(TestTodayReport)
#include "TestTodayReport.moc"
